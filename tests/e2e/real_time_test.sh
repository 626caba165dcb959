# Programming in real time on a busy machine: EPROM_SIM_TIME=real, four 27512 chips, QUICK on a
# zone of 512 bytes and NORMAL on 16, while busy processes (two unless E2E_BUSY_PROCESSES says
# otherwise) compete for the processors. Each run must end "All ok" with every chip holding the
# zone. This checks correctness under load, not speed: the bounds on the waits are generous.
# Usage: real_time_test.sh PATH-TO-eprom4
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1
eprom_sim="$(dirname "$binary")/eprom-sim"
[ -x "$eprom_sim" ] || { echo "no eprom-sim beside $binary"; exit 1; }

busy_pids=()
stop_busy() {
    local pid
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null; done
    busy_pids=()
}
trap 'stop_busy; e2e_cleanup' EXIT
for _ in $(seq "${E2E_BUSY_PROCESSES:-2}"); do
    (while :; do :; done) &
    busy_pids+=($!)
done


# wait_for SECONDS TEXT: TEXT anywhere on the screen within SECONDS.
wait_for() { wait_for_text "$2" "$1"; }

export EPROM_SIM_TIME=real
export EPROM_HEAD="$E2E_ROOT/eprom4.head"
head_dir=$EPROM_HEAD
"$eprom_sim" --head "$head_dir" insert all 27512 >/dev/null || { fail "eprom-sim insert"; finish; }
head -c 512 /dev/urandom >"$E2E_ROOT/data.bin"

# program_run NAME ALGORITHM ZONE-END: family 27/27C, type x512, the algorithm; loads data.bin,
# sets the zone 0-ZONE-END, programs, quits, and checks the outcome and every chip.
program_run() {
    local name=$1 algorithm=$2 zone_end=$3 outcome socket
    E2E_DIR="$E2E_ROOT/$name"
    mkdir -p "$E2E_DIR"
    printf '2A0\n0\nB\n%s\n' "$algorithm" >"$E2E_DIR/eprom4.dat"
    cp "$E2E_ROOT/data.bin" "$E2E_DIR/data.bin"
    "$eprom_sim" --head "$head_dir" erase all >/dev/null || fail "eprom-sim erase"
    start_program "$name" "$binary"
    wait_for 30 "Select which function ?" || return 1
    keys 2 && wait_for 30 "File name:" && keys data.bin Enter &&
        wait_for 30 "Load address :" && keys 0 Enter &&
        wait_for 30 "Or press <CR> to back to main menu" && keys Enter || return 1
    keys z && wait_for 30 "TARGET ZONE start adr:" && keys 0 Enter &&
        wait_for 30 "TARGET ZONE end   adr:" && keys "$zone_end" Enter &&
        wait_for 30 "EPROM       start adr:" && keys 0 Enter &&
        wait_for 30 "Or press <CR> to back to main menu." && keys Enter || return 1
    keys p && wait_for 30 "Ready to program (Y/<CR>)?" && keys y || return 1
    wait_for 300 "Result:" || return 1
    wait_for 30 "#4 " || return 1
    outcome=$(screen_row 13 | sed -n 's/.*\(All ok[^│]*\|Some error[^│]*\).*/\1/p' | sed 's/ *$//')
    case "$outcome" in
        "All ok"*) echo "$name: $outcome" ;;
        *) fail "$name: the outcome is \"$outcome\""; screen_text ;;
    esac
    keys Enter && wait_for 30 "Select which function ?" && keys q || return 1
    local i
    for i in $(seq 300); do [ -f "$E2E_DIR/status" ] && break; sleep 0.1; done
    [ -f "$E2E_DIR/status" ] || { fail "$name: the program did not end"; return 1; }
    expect_status 0
    expect_no_errors
    for socket in 1 2 3 4; do
        "$eprom_sim" --head "$head_dir" dump "$socket" "$E2E_DIR/socket$socket.bin" >/dev/null ||
            fail "$name: eprom-sim dump $socket"
        cmp -s -n $((0x$zone_end + 1)) "$E2E_DIR/socket$socket.bin" "$E2E_DIR/data.bin" ||
            fail "$name: socket $socket does not hold the zone"
    done
}

# interrupt_run NAME SIGNAL STATUS: a QUICK pass over the whole 27512 in real time, ended by
# Ctrl-C (INT) or SIGTERM while it runs at its real-time priority: the program ends at once,
# with the terminal restored.
interrupt_run() {
    local name=$1 signal=$2 status=$3 i
    E2E_DIR="$E2E_ROOT/$name"
    mkdir -p "$E2E_DIR"
    printf '2A0\n0\nB\n2\n' >"$E2E_DIR/eprom4.dat"
    # Fresh chips: no record of an earlier run's interrupted pass to show before the menu.
    "$eprom_sim" --head "$head_dir" erase all >/dev/null || fail "eprom-sim erase"
    start_program "$name" "$binary"
    wait_for 30 "Select which function ?" || return 1
    keys p && wait_for 30 "Ready to program (Y/<CR>)?" && keys y &&
        wait_for 30 "Programming now..." || return 1
    sleep 1  # past the 400 ms the supply settles: into the pulses
    if [ "$signal" = INT ]; then keys C-c; else kill -TERM "$(head -1 "$head_dir/lock")"; fi
    for i in $(seq 300); do [ -f "$E2E_DIR/status" ] && break; sleep 0.1; done
    [ -f "$E2E_DIR/status" ] || { fail "$name: the program did not end"; return 1; }
    expect_status "$status"
    expect_terminal_restored
}

program_run quick 2 1FF
program_run normal 0 F
interrupt_run interrupted INT 130
interrupt_run terminated TERM 143
finish
