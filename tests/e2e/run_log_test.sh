#!/usr/bin/env bash
# Old chips read as an archivist reads them, and a production run's log: an aged chip read five
# times over, an image named by its SHA-1 as sha1sum names it, the run log of the commands and
# of the full screen in a real terminal, two programs writing one log at once, and the README's
# count of a day's good and failed chips.
# Usage: run_log_test.sh PATH-TO-eprom4 PATH-TO-eprom-sim
source "${0%/*}/e2e_lib.sh" || exit 1
eprom4=$1
eprom_sim=$2
work="$E2E_ROOT/log"
mkdir -p "$work" && cd "$work" || exit 1
export EPROM_HEAD="$work/head"
unset EPROM_LOG EPROM_SIM_SEED

# run_status EXPECTED NAME COMMAND...: runs it with output to NAME.out and NAME.err (their
# folded lines joined again).
run_status() {
    local expected=$1 name=$2 status
    shift 2
    "$@" >"$name.out.folded" 2>"$name.err.folded"
    status=$?
    unfolded "$name.out.folded" >"$name.out"
    unfolded "$name.err.folded" >"$name.err"
    [ "$status" = "$expected" ] ||
        fail "$name: status $status, expected $expected; stderr: $(cat "$name.err")"
}

# An 8 KB image programmed, read back and named as sha1sum names it.
head -c 8192 /dev/urandom >image.bin
"$eprom_sim" insert all 2764A >/dev/null || { fail "eprom-sim insert"; finish; }
run_status 0 program "$eprom4" program --log run.log image.bin
run_status 0 read "$eprom4" read --log run.log --repeat 3 back.bin
[ "$(sed -n 2p read.out)" = "socket 1: read 0000-1FFF, 3 reads agree" ] ||
    fail "read printed: $(cat read.out)"
cmp -s image.bin back.bin || fail "the image read back differs"
sha1=$(sha1sum <image.bin | cut -c1-40)
sed -n 3p read.out | grep -qE "^checksum [0-9A-F]{4}  crc32 [0-9A-F]{8}  sha1 $sha1\$" ||
    fail "read's hashes are not the image's (sha1 $sha1): $(cat read.out)"
sed -n 2p program.out | grep -qE "  sha1 $sha1\$" || fail "program's hashes: $(cat program.out)"
if command -v python3 >/dev/null; then
    crc=$(python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' image.bin)
    sed -n 3p read.out | grep -q "  crc32 $crc  " || fail "read's CRC-32 is not zlib's $crc: $(cat read.out)"
fi

# The chip ages: bit 2 of 1A3F, if programmed, reads at random. Five reads find it.
byte=$(od -An -tu1 -j $((0x1A3F)) -N1 image.bin)
printf "\\x$(printf %02X $((byte & 0xFB)))" | dd of=image.bin bs=1 seek=$((0x1A3F)) conv=notrunc 2>/dev/null
"$eprom_sim" load 1 image.bin >/dev/null && "$eprom_sim" weaken 1 1A3F:04 >/dev/null ||
    fail "eprom-sim load and weaken"
"$eprom_sim" show | grep -q '^     weak 1A3F:04' || fail "show does not name the weak bit: $("$eprom_sim" show)"
run_status 1 weak env EPROM_SIM_SEED=1 "$eprom4" read --log run.log --repeat 5 weak.bin
[ "$(sed -n 2p weak.out)" = "socket 1: read 0000-1FFF, 5 reads disagree at 1 byte" ] ||
    fail "weak read printed: $(cat weak.out)"
sed -n 3p weak.out | grep -qE '^1A3F: bits 0x04 unstable \([1-4] of 5 reads read 1\)$' ||
    fail "no unstable byte listed: $(cat weak.out)"
ones=$(sed -n 3p weak.out | sed 's/.*(\([0-9]\) of.*/\1/')
expected=$((byte & 0xFB | (ones >= 3 ? 4 : 0)))
[ "$(od -An -tu1 -j $((0x1A3F)) -N1 weak.bin | tr -d ' ')" = "$expected" ] ||
    fail "1A3F in the file is not the majority of the reads"
# The same seed, the same reads.
run_status 1 again env EPROM_SIM_SEED=1 "$eprom4" read --repeat 5 again.bin
cmp -s <(tail -n +2 weak.out) <(tail -n +2 again.out) || fail "EPROM_SIM_SEED=1 read otherwise the second time"
run_status 1 weakverify env EPROM_SIM_SEED=1 "$eprom4" verify --log run.log --sockets 1 --repeat 5 image.bin
grep -qx 'socket 1: error at 1A3F (unstable)' weakverify.out || fail "verify: $(cat weakverify.out)"

# The log: one line a pass, each a JSON object telling what was done with what result.
if command -v python3 >/dev/null; then
    python3 - run.log <<'PY' || fail "the run log: $(cat run.log)"
import json, re, sys
lines = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert [l["operation"] for l in lines] == ["program", "read", "read", "verify"], lines
for l in lines:
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", l["time"]), l
    assert l["program"] == "eprom4" and l["model"] == "TP-404GS" and l["interrupted"] is False, l
    assert l["device"] == "27/27C/x64A" and l["algorithm"] == "INTL", l
assert [s["result"] for s in lines[0]["sockets"]] == ["ok"] * 4 and lines[0]["exit_status"] == 0
assert lines[0]["file"] == "image.bin" and lines[0]["crc32"] == lines[1]["crc32"], lines
assert lines[2]["sockets"] == [{"socket": 1, "result": "unstable", "address": "1A3F"}], lines[2]
assert lines[2]["reads"] == 5 and lines[2]["unstable"] == 1 and lines[2]["exit_status"] == 1
assert lines[3]["sockets"] == [{"socket": 1, "result": "error", "address": "1A3F"}], lines[3]
PY
fi

# A log that is no file, or a file of the run, is refused before any pass.
mkfifo log.fifo
run_status 3 fifo "$eprom4" blank --log log.fifo
[ "$(cat fifo.err)" = "eprom4: the run log cannot be written: log.fifo: a FIFO, not a file" ] ||
    fail "a FIFO as the log: $(cat fifo.err)"
run_status 1 screenfifo env EPROM_LOG=log.fifo "$eprom4"
[ "$(cat screenfifo.err)" = "eprom4: the run log cannot be written: log.fifo: a FIFO, not a file" ] ||
    fail "a FIFO as the full screen's log: $(cat screenfifo.err)"
run_status 3 badseed env EPROM_SIM_SEED=seven "$eprom4" blank
[ "$(cat badseed.err)" = "eprom4: EPROM_SIM_SEED must be a decimal number, not 'seven'" ] ||
    fail "a seed that is no number: $(cat badseed.err)"
run_status 3 same "$eprom4" read --log out.bin out.bin
[ "$(cat same.err)" = "eprom4: the run log out.bin cannot be written: the same file as the command's FILE (out.bin)" ] ||
    fail "read into the log: $(cat same.err)"
run_status 3 input "$eprom4" verify --log image.bin image.bin
grep -q "^eprom4: the run log image.bin cannot be written: " input.err ||
    fail "the log into the file to verify: $(cat input.err)"

# Two production programs at once, each with its head, one log: every line whole.
rm -f shared.log
for line in a b; do
    mkdir -p "$line" && (cd "$line" && EPROM_HEAD="$work/$line/head" "$eprom_sim" insert all 2764A >/dev/null)
done
for line in a b; do
    (
        cd "$line" || exit 1
        for n in 1 2 3 4 5 6; do
            EPROM_HEAD="$work/$line/head" EPROM_LOG="$work/shared.log" "$eprom4" program \
                --zone 0000-03FF "$work/image.bin" --partial >/dev/null 2>&1
        done
    ) &
done
wait
[ "$(wc -l <shared.log)" = 12 ] || fail "two programs logged $(wc -l <shared.log) lines, not 12"
if command -v python3 >/dev/null; then
    python3 -c '
import json, sys
for line in open(sys.argv[1]):
    assert json.loads(line)["operation"] == "program"
' shared.log || fail "a line of the shared log is not whole: $(cat shared.log)"
fi

# The full screen's P with EPROM_LOG, in a real terminal: the buffer's 00 bytes into four
# chips, one of which has a bit that never programs.
"$eprom_sim" insert all 2764A >/dev/null && "$eprom_sim" insert 3 2764A --stuck 0100:01 >/dev/null
cat >"$work/screen.sh" <<RUN
#!/bin/sh
EPROM_LOG="$work/screen.log" exec "$eprom4" "\$@"
RUN
chmod +x "$work/screen.sh"
start_program screen "$work/screen.sh"
if expect_start_screen "MODEL: TP-404GS"; then
    keys p && wait_for_text "Ready to program (Y/<CR>)?" && keys y &&
        wait_for_text "Some error" && keys Enter &&
        wait_for_row 24 "Select which function ?" && keys q && wait_for_exit
    expect_status 0
    [ "$(wc -l <"$work/screen.log")" = 1 ] || fail "the screen's log: $(cat "$work/screen.log")"
    grep -qE '^\{"time":"[^"]+","program":"eprom4","model":"TP-404GS","operation":"program",.*"file":null,.*\{"socket":3,"result":"error","address":"0100"\}.*"interrupted":false,"exit_status":1\}$' "$work/screen.log" ||
        fail "the screen's log line: $(cat "$work/screen.log")"
fi

# The README's count of a day's good and failed chips, from one log.
day=$(date +%F)
cat run.log shared.log "$work/screen.log" >day.log
if command -v jq >/dev/null; then
    counted=$(jq -sc --arg day "$day" 'map(select(.operation == "program" and (.time | startswith($day))) | .sockets[]?) | group_by(.result) | map({(.[0].result): length}) | add' day.log)
    [ "$counted" = '{"error":1,"ok":55}' ] || fail "jq counted $counted"
fi
if command -v python3 >/dev/null; then
    counted=$(python3 -c 'import collections, json, sys; print(dict(collections.Counter(s["result"] for p in map(json.loads, open(sys.argv[1])) if p["operation"] == "program" and p["time"].startswith(sys.argv[2]) for s in p["sockets"] or [])))' day.log "$day")
    [ "$counted" = "{'ok': 55, 'error': 1}" ] || fail "python3 counted $counted"
fi
finish
