# eprom4 as an operator uses it in a real 80x25 terminal: edit the buffer with the arrow keys,
# leave the editor and see the zone checksum renewed; program the simulated head and verify it.
# Usage: operator_tour_test.sh PATH-TO-eprom4
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1


start_program tour "$binary"
expect_start_screen "MODEL: TP-404GS" || finish
expect_row 8 "[6]: Display loaded file information"
screen_row 8 | grep -q "check sum: 0000" || fail "zone checksum is not 0000 at start"

# Editor: E 0, one row down, type 41 over byte 0x10, escape, quit.
keys 4 && wait_for_text "EDITING COMMAND SUMMARY" &&
    keys "E 0" Enter && wait_for_text "[ESC]: back to command prompt" &&
    keys Down && keys 4 1 && keys Escape && keys "Q" Enter &&
    wait_for_row 24 "Select which function ?" &&
    { screen_row 8 | grep -q "check sum: 0041" || fail "zone checksum not renewed: $(screen_row 8)"; }

# Program the four blank chips with that zone, then verify.
keys p && wait_for_text "Ready to program (Y/<CR>)?" && keys y &&
    wait_for_text "All ok" && keys Enter &&
    keys v && wait_for_text "Ready to verify (Y/<CR>)?" && keys y &&
    wait_for_text "#4  Ok   1FFF" && keys Enter &&
    wait_for_row 24 "Select which function ?"

expect_quit_writes_settings eprom4.dat
grep -q "socket" "$E2E_DIR/eprom4.head/head.txt" 2>/dev/null || fail "the head was not kept"
finish
