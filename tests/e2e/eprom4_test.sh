# eprom4 in a real 80x25 terminal: start screen, quit with Q, Ctrl-C, a terminal too small.
# Usage: eprom4_test.sh PATH-TO-eprom4
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1

check_quit "$binary" "MODEL: TP-404GS" eprom4.dat \
    "11=[R]: Read        - master socket" \
    "18=[W]: Quantity of working sockets" \
    "19=[G]: Assign master socket"
check_interrupt "$binary" "MODEL: TP-404GS"

start_program small "$binary" 70 20
wait_for_row 0 "The terminal must be at least 80x25; it is now 70x20." &&
    tm resize-window -t small -x 80 -y 25 &&
    expect_start_screen "MODEL: TP-404GS" &&
    expect_quit_writes_settings eprom4.dat

# The settings file cannot be written (a directory holds its name): Q still ends normally, and
# one line on standard error says what was lost.
mkdir -p "$E2E_ROOT/unwritable/eprom4.dat"
start_program unwritable "$binary"
expect_start_screen "MODEL: TP-404GS" && tm send-keys -t unwritable q && wait_for_exit && {
    expect_status 0
    expect_terminal_restored
    grep -qx "eprom4: the settings could not be written to eprom4.dat: Is a directory" \
        "$E2E_DIR/stderr.txt" || fail "standard error: $(cat "$E2E_DIR/stderr.txt")"
}

finish
