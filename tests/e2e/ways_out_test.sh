# The ways out of a programming pass on the simulated card in real time, driven by the signals
# themselves: each ends with the card at rest (see the card tests), the head saved with what
# the pass had programmed and the pass recorded as interrupted, the terminal restored and the
# status 128 + signal; a stop (SIGTSTP) waits for the end of the pass, and the program goes on
# after SIGCONT. The next start tells of the interrupted pass, once.
# Usage: ways_out_test.sh PATH-TO-eprom4 PATH-TO-eprom-sim
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1
tool=$2
program_name=${binary##*/}

# start_run NAME [TIME]: eprom4 in real time (or TIME) in an interactive bash, as an operator's shell runs it
# (only an interactive shell's fg gives the terminal back). When the program stops, the script
# notes it ("stopped") and continues it with fg once the test creates the file "resume".
shell="bash --norc --noprofile -i"
start_run() {
    E2E_DIR="$E2E_ROOT/$1"
    E2E_TARGET=$1
    mkdir -p "$E2E_DIR"
    cat >"$E2E_DIR/run.sh" <<RUN
set -m
export LANG=C.UTF-8 EPROM_SIM_TIME=${2:-real}
cd "$E2E_DIR" || exit 1
stty -g >stty.before
"$binary" 2>>stderr.txt
s=\$?
while [ \$s -eq 148 ]; do
    stty -g >stty.stopped
    touch stopped
    while [ ! -f resume ]; do sleep 0.1; done
    rm -f resume stopped
    fg >/dev/null 2>&1
    s=\$?
done
echo \$s >status.tmp
stty -g >stty.after
mv status.tmp status
exec sleep 600
RUN
    if tm has-session 2>/dev/null; then
        tm new-session -d -s "$1" -x 80 -y 25 "$shell $E2E_DIR/run.sh"
    else
        tm -f /dev/null new-session -d -s "$1" -x 80 -y 25 "$shell $E2E_DIR/run.sh"
    fi
}

# Up to 30 s for row N to hold TEXT somewhere.
wait_in_row() {
    local i
    for i in $(seq 300); do
        case "$(screen_row "$1")" in *"$2"*) return 0 ;; esac
        sleep 0.1
    done
    fail "row $1 does not hold \"$2\"; the screen:"
    screen_text
    return 1
}

# The program's process: the pane's shell's child of that name (read from /proc, so that no
# extra tool is needed).
program_pid() {
    local parent stat pid ppid
    parent=$(pane_flag pane_pid)
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ ppid _ <"$stat" 2>/dev/null || continue
        [ "$ppid" = "$parent" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$program_name" ] &&
            echo "$pid" && return 0
    done
    return 1
}

# Up to 60 s (a busy machine) for a file of the run to appear.
wait_for_file() {
    local i
    for i in $(seq 600); do
        [ -e "$E2E_DIR/$1" ] && return 0
        sleep 0.1
    done
    fail "no $1 after 60 s; the screen:"
    screen_text
    return 1
}

# The live address beside "Programming now..." once it has passed 000F: the pass is under way.
wait_for_programming() {
    local i address
    for i in $(seq 600); do
        address=$(screen_row 12 | sed -n 's/.*Programming now\.\.\. *\([0-9A-F]\{4\}\).*/\1/p')
        [ -n "$address" ] && [ "$address" != 0000 ] && return 0
        sleep 0.1
    done
    fail "no programming pass under way; the screen:"
    screen_text
    return 1
}

start_programming() {
    expect_start_screen "MODEL: TP-404GS" || return 1
    tm send-keys -t "$E2E_TARGET" p
    wait_in_row 11 "Ready to program (Y/<CR>)?" || return 1
    tm send-keys -t "$E2E_TARGET" y
    wait_for_programming
}

sim_tool() { (cd "$E2E_DIR" && "$tool" "$@"); }

# The head as the pass left it: every socket programmed and recorded as interrupted at one
# address, its bytes 00 (the buffer) before that address and FF (blank) after it.
expect_head_cut_short() {
    local shown address dump
    shown=$(sim_tool show 2>&1)
    [ "$(grep -c ' programmed ' <<<"$shown")" = 4 ] || fail "not four programmed chips: $shown"
    [ "$(grep -c 'program pass on sockets 1-4 interrupted at ' <<<"$shown")" = 4 ] ||
        fail "no interrupted pass recorded for each chip: $shown"
    address=$(sed -n 's/.*interrupted at \([0-9A-F]\{4\}\).*/\1/p' <<<"$shown" | sort -u)
    [ "$(wc -l <<<"$address")" = 1 ] && [ $((16#$address)) -ge 16 ] ||
        { fail "interrupted at \"$address\""; return; }
    dump="$E2E_DIR/socket1.bin"
    sim_tool dump 1 "$dump" >/dev/null || { fail "no dump"; return; }
    [ "$(head -c $((16#$address)) "$dump" | tr -d '\000' | wc -c)" = 0 ] ||
        fail "bytes before $address not programmed"
    [ "$(tail -c +$((16#$address + 2)) "$dump" | tr -d '\377' | wc -c)" = 0 ] ||
        fail "bytes after $address not blank"
}

# A signal in the middle of the pass.
for case in ${WAYS_OUT_SIGNALS:-TERM:143 INT:130 HUP:129 QUIT:131 USR1:138}; do
    signal=${case%%:*}
    echo "== SIG$signal during a pass"
    start_run "sig$signal"
    start_programming || continue
    kill -s "$signal" "$(program_pid)"
    wait_for_file status || continue
    expect_status "${case#*:}"
    expect_terminal_restored
    expect_no_errors
    expect_head_cut_short
    cut_short_head=${cut_short_head:-$E2E_DIR/eprom4.head}
done

# The next start says so once, before the main screen; a later start does not.
echo "== the next start"
cp -r "${cut_short_head:-none}" "$E2E_ROOT/notice.head"
for run in 1 2; do
    start_run "next$run"
    cp -r "$E2E_ROOT/notice.head" "$E2E_DIR/eprom4.head"
    if [ "$run" = 1 ]; then
        wait_for_row 0 "A programming pass was interrupted when the program last ended:" || continue
        case "$(screen_row 2)" in
            "  socket 1: program pass on sockets 1-4 interrupted at "*) ;;
            *) fail "row 2 is \"$(screen_row 2)\"" ;;
        esac
        tm send-keys -t "$E2E_TARGET" Enter
    fi
    expect_start_screen "MODEL: TP-404GS" && tm send-keys -t "$E2E_TARGET" q
    wait_for_file status && expect_status 0
    rm -rf "$E2E_ROOT/notice.head" && cp -r "$E2E_DIR/eprom4.head" "$E2E_ROOT/notice.head"
done
grep -c ' told ' "$E2E_ROOT/notice.head/head.txt" | grep -qx 4 || fail "the records were not marked as told"

# Ctrl-Z's signal during a pass of a 2 KB zone: the program stops only once the pass is over
# (the head then holds the finished pass), and goes on after SIGCONT.
echo "== SIGTSTP during a pass, then SIGCONT"
start_run tstp
expect_start_screen "MODEL: TP-404GS" && {
    tm send-keys -t tstp z
    wait_in_row 15 "TARGET ZONE start adr:" &&
        tm send-keys -t tstp 0 Enter 7FF Enter 0 Enter &&
        wait_in_row 20 "Press any key to continue" &&
        tm send-keys -t tstp Enter
    start_programming && {
        kill -s TSTP "$(program_pid)"
        wait_for_file stopped && {
            cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.stopped" || fail "terminal not restored while stopped"
            # The head, saved at the end of the pass: 800 bytes of 00 in each chip, nothing
            # cut short (the program holds the head's lock while stopped, so it is read here).
            head_txt=$(cat "$E2E_DIR/eprom4.head/head.txt")
            [ "$(grep -c '^checksum E800' <<<"$head_txt")" = 4 ] ||
                fail "the pass did not end before the stop: $head_txt"
            grep -q '^interrupted' <<<"$head_txt" && fail "a finished pass recorded as interrupted"
            touch "$E2E_DIR/resume"
            wait_in_row 13 "All ok" && sleep 0.5
            tm send-keys -t tstp Enter
            wait_for_row 24 "Select which function ?" && tm send-keys -t tstp q
            wait_for_file status && expect_status 0
            expect_terminal_restored
        }
    }
}

# A head that cannot be saved (the name of the next chip file is taken): the window says so
# at once after the pass, and the program ends with status 1 and the reason at quit.
echo "== a head that cannot be saved"
mkdir -p "$E2E_ROOT/unsaved"
(cd "$E2E_ROOT/unsaved" && "$tool" show >/dev/null) || fail "no head made"
mkdir "$E2E_ROOT/unsaved/eprom4.head/socket1-2.bin"
start_run unsaved virtual
expect_start_screen "MODEL: TP-404GS" && tm send-keys -t unsaved p &&
    wait_in_row 11 "Ready to program (Y/<CR>)?" && tm send-keys -t unsaved y &&
    wait_in_row 20 "Simulated head not saved !" && wait_in_row 21 "a directory, not a file" && {
    tm send-keys -t unsaved Enter
    wait_for_row 24 "Select which function ?" && tm send-keys -t unsaved q
    wait_for_file status && expect_status 1
    expect_terminal_restored
    grep -qx "eprom4: the simulated head was not saved: cannot write .*socket1-2.bin: a directory, not a file" \
        "$E2E_DIR/stderr.txt" || fail "standard error: $(cat "$E2E_DIR/stderr.txt")"
}

finish
