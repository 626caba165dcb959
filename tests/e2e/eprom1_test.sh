# eprom1 in a real 80x25 terminal: its own menu, quit with Q, Ctrl-C.
# Usage: eprom1_test.sh PATH-TO-eprom1
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1

start_program quit "$binary"
if expect_start_screen "MODEL: TP-101GS"; then
    expect_row 11 "[R]: Read"
    expect_row 17 "[C]: Compare"
    expect_row 18 ""
    expect_row 19 ""
    expect_quit_writes_settings eprom1.dat
    [ ! -e "$E2E_DIR/eprom4.dat" ] || fail "eprom1 wrote eprom4.dat"
fi

start_program interrupt "$binary"
expect_start_screen "MODEL: TP-101GS" && expect_interrupt_restores

finish
