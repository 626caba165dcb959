# eprom4 in a real 80x25 terminal: start screen, quit with Q, Ctrl-C, a terminal too small.
# Usage: eprom4_test.sh PATH-TO-eprom4
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1

start_program quit "$binary"
if expect_start_screen "MODEL: TP-404GS"; then
    expect_row 11 "[R]: Read        - master socket"
    expect_row 18 "[W]: Quantity of working sockets"
    expect_row 19 "[G]: Assign master socket"
    expect_quit_writes_settings eprom4.dat
fi

start_program interrupt "$binary"
expect_start_screen "MODEL: TP-404GS" && expect_interrupt_restores

start_program small "$binary" 70 20
wait_for_row 0 "The terminal must be at least 80x25; it is now 70x20." &&
    tm resize-window -t small -x 80 -y 25 &&
    expect_start_screen "MODEL: TP-404GS" &&
    expect_quit_writes_settings eprom4.dat

finish
