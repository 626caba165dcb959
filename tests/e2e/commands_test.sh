#!/usr/bin/env bash
# The commands as a user scripts them: program four chips on the simulated head from an Intel
# HEX file, check them with the head tool, read one back as S-records and compare, take the
# JSON result apart, see the exit statuses; then in a terminal the progress bar, and Ctrl-C
# during a pass.
# Usage: commands_test.sh PATH-TO-eprom4 PATH-TO-eprom-sim
source "${0%/*}/e2e_lib.sh" || exit 1
eprom4=$1
eprom_sim=$2
work="$E2E_ROOT/commands"
mkdir -p "$work" && cd "$work" || exit 1
export EPROM_HEAD="$work/head"
device=(--device 27/27C/x512 --zone 0000-0FFF)

# hex_of BIN [ADDRESS]: an Intel HEX file of BIN from ADDRESS (decimal, default 0) on, 16 data
# bytes a record.
hex_of() {
    od -An -v -tu1 "$1" | tr -s ' \n' '\n\n' | grep . | awk -v addr="${2:-0}" '
        function flush(   i, sum, line) {
            if (n == 0) return
            sum = n + int(addr / 256) + addr % 256
            line = sprintf(":%02X%04X00", n, addr)
            for (i = 0; i < n; i++) { line = line sprintf("%02X", b[i]); sum += b[i] }
            printf "%s%02X\n", line, (256 - sum % 256) % 256
            addr += n; n = 0
        }
        { b[n++] = $1 + 0; if (n == 16) flush() }
        END { flush(); print ":00000001FF" }'
}

# run_status EXPECTED NAME COMMAND...: runs it with output to NAME.out and NAME.err.
run_status() {
    local expected=$1 name=$2 status
    shift 2
    "$@" >"$name.out" 2>"$name.err"
    status=$?
    [ "$status" = "$expected" ] ||
        fail "$name: status $status, expected $expected; stderr: $(cat "$name.err")"
}

"$eprom_sim" --head "$EPROM_HEAD" insert all 27512 >/dev/null || { fail "eprom-sim insert"; finish; }
head -c 4096 /dev/urandom >firmware.bin
hex_of firmware.bin >firmware.hex

# json_check FILE STATUS [PYTHON-CONDITION]: FILE holds exactly one JSON object (strict UTF-8,
# no NaN), its exit_status is STATUS and ok agrees; where python3 is missing, a rougher look.
json_check() {
    if command -v python3 >/dev/null; then
        python3 - "$1" "$2" "${3:-True}" <<'PY' || fail "$1: $(cat "$1")"
import json, sys
def no_constant(name): raise ValueError(name)
text = open(sys.argv[1], encoding="utf-8", errors="strict").read()
j = json.loads(text, parse_constant=no_constant)
status = int(sys.argv[2])
assert isinstance(j, dict), j
assert j["exit_status"] == status and j["ok"] == (status == 0), j
assert eval(sys.argv[3]), j
PY
    else
        [ "$(grep -c . "$1")" = 1 ] && grep -q "\"exit_status\":$2}\$" "$1" || fail "$1: $(cat "$1")"
    fi
}

# Program, then every chip holds the firmware and is blank after it. The first line tells what
# the command does; the socket lines follow.
run_status 0 program "$eprom4" program "${device[@]}" --algorithm QUICK firmware.hex
sum=$(od -An -v -tu1 firmware.bin | tr -s ' \n' '\n\n' | grep . | awk '{ s += $1 } END { printf "%04X", s % 65536 }')
[ "$(unfolded program.out | head -n 1)" = "27/27C/x512 QUICK, sockets 1-4, zone 0000-0FFF@0000, firmware.hex (Intel HEX) 0000-0FFF checksum $sum, defaults (no eprom4.dat)" ] ||
    fail "program's first line: $(head -n 1 program.out)"
# Before the passes, the zone's data named as sha1sum names the firmware.
unfolded program.out | sed -n 2p | grep -qxE "checksum $sum  crc32 [0-9A-F]{8}  sha1 $(sha1sum <firmware.bin | cut -c1-40)" ||
    fail "program's hashes: $(unfolded program.out | sed -n 2p)"
printf 'socket %s: ok\n' 1 2 3 4 | cmp -s - <(unfolded program.out | tail -n +3) ||
    fail "program printed: $(cat program.out)"
[ ! -s program.err ] || fail "program wrote to standard error: $(cat program.err)"
for socket in 1 2 3 4; do
    "$eprom_sim" --head "$EPROM_HEAD" dump "$socket" "chip$socket.bin" >/dev/null
    cmp -s -n 4096 firmware.bin "chip$socket.bin" || fail "socket $socket does not hold the firmware"
    [ "$(tail -c +4097 "chip$socket.bin" | tr -d '\377' | wc -c)" = 0 ] ||
        fail "socket $socket is not blank after the zone"
done

# Read socket 2 as S-records; compare takes them back without a difference.
run_status 0 read "$eprom4" read "${device[@]}" --master 2 back.s19
[ "$(unfolded read.out | sed -n 2p)" = "socket 2: read 0000-0FFF" ] || fail "read printed: $(cat read.out)"
# The image read is named as sha1sum names the firmware.
[ "$(unfolded read.out | sed -n 3p | sed 's/.*  sha1 //')" = "$(sha1sum <firmware.bin | cut -c1-40)" ] ||
    fail "read's SHA-1 is not the firmware's: $(cat read.out)"
head -c 2 back.s19 | grep -q '^S' || fail "back.s19 is not S-records"
run_status 0 compare "$eprom4" compare "${device[@]}" back.s19
[ "$(unfolded compare.out | tail -n +3)" = "no difference" ] || fail "compare printed: $(cat compare.out)"

# A changed byte: verify fails in every socket at its address, compare lists it.
cp firmware.bin changed.bin
printf '\x00' | dd of=changed.bin bs=1 seek=$((0x123)) conv=notrunc 2>/dev/null
[ "$(od -An -tx1 -j $((0x123)) -N1 firmware.bin)" = " 00" ] &&
    printf '\x01' | dd of=changed.bin bs=1 seek=$((0x123)) conv=notrunc 2>/dev/null
run_status 1 verify "$eprom4" verify "${device[@]}" changed.bin
printf 'socket %s: error at 0123\n' 1 2 3 4 | cmp -s - <(unfolded verify.out | tail -n +3) ||
    fail "verify printed: $(cat verify.out)"
run_status 1 differ "$eprom4" compare "${device[@]}" changed.bin
grep -q '^0123: buffer .. device ..$' differ.out || fail "compare printed: $(cat differ.out)"

# JSON, read by a JSON tool where one is installed.
run_status 0 json "$eprom4" verify --json "${device[@]}" firmware.hex
if command -v python3 >/dev/null; then
    python3 -c '
import json, sys
j = json.load(open("json.out"))
assert j["command"] == "verify" and j["format"] == "ihex" and j["exit_status"] == 0, j
assert [s["result"] for s in j["sockets"]] == ["ok"] * 4, j
' || fail "JSON: $(cat json.out)"
else
    grep -q '"exit_status":0}$' json.out || fail "JSON: $(cat json.out)"
fi

# A ROM image at E000-FFFF, as linkers place it, is refused on an 8 KB device: the chips stay
# blank; --offset E000 programs it.
hex_of firmware.bin $((0xE000)) >rom.hex
"$eprom_sim" --head "$EPROM_HEAD" insert all 2764A >/dev/null
run_status 3 rom "$eprom4" program --device 27/27C/x64A rom.hex
[ "$(unfolded rom.err)" = "eprom4: rom.hex: data at E000-EFFF lies outside the zone 0000-1FFF (27/27C/x64A), which holds none of it; use --zone or --offset" ] ||
    fail "rom.hex outside the zone: $(cat rom.err)"
[ ! -s rom.out ] || fail "refused, yet printed: $(cat rom.out)"
"$eprom_sim" --head "$EPROM_HEAD" show | grep -c ' blank ' | grep -qx 4 ||
    fail "chips changed by a refused command: $("$eprom_sim" --head "$EPROM_HEAD" show)"
run_status 0 romoffset "$eprom4" program --device 27/27C/x64A --zone 0000-0FFF --offset E000 rom.hex
"$eprom_sim" --head "$EPROM_HEAD" dump 1 rom1.bin >/dev/null
cmp -s -n 4096 firmware.bin rom1.bin || fail "--offset E000 did not program the image at 0000"
"$eprom_sim" --head "$EPROM_HEAD" insert all 27512 >/dev/null

# A settings file that is a link is refused, not replaced by the defaults.
ln -s firmware.bin eprom4.dat
run_status 3 settings "$eprom4" blank --json "${device[@]}"
[ "$(cat settings.err)" = "eprom4: eprom4.dat is a symbolic link" ] || fail "settings link: $(cat settings.err)"
json_check settings.out 3
rm eprom4.dat

# --json: one object whatever ends the command.
run_status 2 jsonoption "$eprom4" program --json --speed firmware.hex
json_check jsonoption.out 2 'j["error"] == "unknown option \x27--speed\x27"'
run_status 2 jsondevice "$eprom4" program --json --device 27/27C/x513 firmware.hex
json_check jsondevice.out 2
run_status 2 jsonnofile "$eprom4" verify --json
json_check jsonnofile.out 2 'j["error"] == "verify needs a FILE"'
run_status 3 jsontrace env EPROM_TRACE="$work/no/such/dir/t.vcd" "$eprom4" blank --json
json_check jsontrace.out 3
run_status 3 jsonname "$eprom4" verify --json "$(printf 'caf\351.bin')"
json_check jsonname.out 3 'j["error"].startswith("caf\ufffd.bin: ")'

# Exit statuses 2 and 3, each with one reason.
run_status 2 baddevice "$eprom4" program --device 27/27C/x513 firmware.hex
grep -q "^eprom4: unknown device '27/27C/x513'" baddevice.err || fail "bad device: $(cat baddevice.err)"
run_status 3 nofile "$eprom4" verify "${device[@]}" nosuch.hex
[ "$(cat nofile.err)" = "eprom4: nosuch.hex: No such file or directory" ] ||
    fail "missing file: $(cat nofile.err)"
[ ! -e eprom4.dat ] || fail "a command wrote the settings file"

# In a terminal: the progress bar on standard error, then the result lines.
"$eprom_sim" --head "$EPROM_HEAD" erase all >/dev/null
pane() {  # pane NAME COMMAND-LINE: runs it in a terminal of its own, status in NAME.status
    cat >"$1.sh" <<RUN
set -m
export LANG=C.UTF-8 EPROM_HEAD="$EPROM_HEAD"
cd "$work" || exit 1
$2
echo \$? >$1.tmp && mv $1.tmp $1.status
exec sleep 600
RUN
    E2E_TARGET=$1
    if tm has-session 2>/dev/null; then
        tm new-session -d -s "$1" -x 80 -y 25 "sh $work/$1.sh"
    else
        tm -f /dev/null new-session -d -s "$1" -x 80 -y 25 "sh $work/$1.sh"
    fi
}
wait_status() {  # up to 60 s
    local i
    for i in $(seq 600); do
        [ -f "$1.status" ] && return 0
        sleep 0.1
    done
    fail "$1 did not end; the terminal:"
    screen_text
    return 1
}
pane bar "'$eprom4' program ${device[*]} firmware.hex"
if wait_status bar; then
    [ "$(cat bar.status)" = 0 ] || fail "program in a terminal: status $(cat bar.status)"
    screen_text | grep -qE '^Programming +100% \[#+\] 0FFF  [0-9]+:[0-9]{2}  left ' ||
        fail "no finished programming bar; the terminal:$(screen_text)"
    screen_text | grep -qE '^Verifying +100% ' || fail "no verify bar; the terminal:$(screen_text)"
    screen_text | grep -qx 'socket 4: ok' || fail "no result lines; the terminal:$(screen_text)"
fi
# compare in a terminal: the bar, then each difference, then the count, each on a line of its own.
pane cmpbar "'$eprom4' compare ${device[*]} changed.bin"
if wait_status cmpbar; then
    [ "$(cat cmpbar.status)" = 1 ] || fail "compare in a terminal: status $(cat cmpbar.status)"
    # The bar's line and the two after it, times and bytes left out.
    shown=$(screen_text | sed -n '/^Comparing/,$p' | head -n 3 |
            sed -E 's/  [0-9]+:[0-9]{2}  left .*//;s/buffer .. device ../buffer XX device XX/')
    expected=$(printf '%s\n' 'Comparing      100% [########################] 0FFF' \
                              '0123: buffer XX device XX' '1 difference')
    [ "$shown" = "$expected" ] ||
        fail "compare in a terminal, not bar, difference, count:$(screen_text)"
fi

# Ctrl-C during a pass in real time: the card at rest, status 130, the head usable again, and
# the pass in the run log as interrupted.
pane interrupt "EPROM_SIM_TIME=real '$eprom4' program --log cut.log --device 27/27C/x512 firmware.hex"
for i in $(seq 300); do screen_text | grep -q '^Programming' && break; sleep 0.1; done
tm send-keys -t interrupt C-c
if wait_status interrupt; then
    [ "$(cat interrupt.status)" = 130 ] || fail "interrupted: status $(cat interrupt.status)"
    grep -qE '^\{"time":"[^"]+","program":"eprom4",.*"operation":"program",.*"file":"firmware.hex",.*"sockets":null,"long_pulses":null,"interrupted":true,"interrupted_at":("[0-9A-F]{4}"|null),"exit_status":130\}$' cut.log ||
        fail "the run log after Ctrl-C: $(cat cut.log)"
    screen_text | grep -q '^eprom4: interrupted, the card is at rest$' ||
        fail "no interruption line; the terminal:$(screen_text)"
    "$eprom_sim" --head "$EPROM_HEAD" >/dev/null || fail "the head is not usable after the interruption"
    # The chips are marked as cut short, as by the full-screen program.
    "$eprom_sim" --head "$EPROM_HEAD" show | grep -q "program pass on sockets 1-4 interrupted at" ||
        fail "no interrupted-pass record: $("$eprom_sim" --head "$EPROM_HEAD" show)"
    # Every later command says so, until a programming pass over the chips completes.
    for name in cut1 cut2; do
        run_status 1 $name "$eprom4" blank "${device[@]}"
        unfolded $name.out |
            grep -qx 'warning: program pass on sockets 1-4 interrupted at [0-9A-F]\{4\} (an earlier run): the chips may be partly programmed' ||
            fail "$name: no interrupted-pass line: $(cat $name.out)"
    done
    run_status 0 reprogram "$eprom4" program "${device[@]}" firmware.hex
    run_status 0 cleared "$eprom4" verify "${device[@]}" firmware.hex
    ! grep -q interrupted cleared.out || fail "still told after a whole pass: $(cat cleared.out)"
fi

# SIGTERM during a pass with --json: the one object says so, with the status the program ends
# with. Meanwhile the head is in use: a second command is refused, and says so in JSON too.
"$eprom_sim" --head "$EPROM_HEAD" erase all >/dev/null
pane term "EPROM_SIM_TIME=real '$eprom4' program --json --device 27/27C/x512 firmware.hex >term.out & echo \$! >term.pid; wait \$!"
for i in $(seq 300); do screen_text | grep -q '^Programming' && break; sleep 0.1; done
run_status 3 inuse "$eprom4" blank --json "${device[@]}"
json_check inuse.out 3 '"in use" in j["error"]'
kill -TERM "$(cat term.pid)"
if wait_status term; then
    [ "$(cat term.status)" = 143 ] || fail "SIGTERM: status $(cat term.status)"
    json_check term.out 143 'j["signal"] == 15 and "the card is at rest" in j["error"]'
fi

# A head that cannot be saved after the pass (the name of the next chip file is taken): status 3,
# and the object says so.
"$eprom_sim" --head "$EPROM_HEAD" erase all >/dev/null
next=$(ls "$EPROM_HEAD" | sed -n 's/^socket1-\([0-9]*\)\.bin$/\1/p' | sort -n | tail -n 1)
mkdir "$EPROM_HEAD/socket1-$((next + 1)).bin"
run_status 3 unsaved "$eprom4" program --json "${device[@]}" --zone 0000-000F firmware.bin --partial
json_check unsaved.out 3 'j["head_saved"] is False and j["error"].startswith("the simulated head was not saved: ")'
rmdir "$EPROM_HEAD/socket1-$((next + 1)).bin"

finish
