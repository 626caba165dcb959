# The pauses that are there for the operator to read, in a real terminal with the simulated card
# in virtual time: each message reaches the terminal before its pause, and the pause takes real
# time. One of each kind: a message that is erased after its pause (save with the end below the
# start), and a heading shown before a list scrolls it away (compare).
# Usage: operator_pauses_test.sh PATH-TO-eprom4
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1

now() { date +%s%N; }

# wait_for TEXT: TEXT anywhere on the screen within 30 s.
wait_for() { wait_for_text "$1" 30; }

# Everything the program writes to the terminal, from here on.
start_program pauses "$binary"
wait_for "Select which function ?" || finish
output="$E2E_DIR/terminal.out"
tm pipe-pane -t "$E2E_TARGET" -o "cat >>'$output'"

# Save with the end address below the start: the reason is shown with three bells, stays for
# its pause, and goes when the end address is asked again.
keys 3 && wait_for "File name:" && keys out.bin Enter && wait_for "Start address:" &&
    keys 100 Enter && wait_for "End address:" || finish
keys 10
wait_for "End address: 10" || finish
started=$(now)
keys Enter
asked_again=
for i in $(seq 300); do
    if [ "$(screen_row 13 | sed 's/.*│\(End address:[^│]*\)│.*/\1/; s/ *$//')" = "End address:" ] &&
        ! screen_text | grep -qF "End adr. less then start adr. ?"; then
        asked_again=$(now)
        break
    fi
    sleep 0.05
done
[ -n "$asked_again" ] || { fail "the end address was not asked again"; screen_text; }
grep -qF "End adr. less then start adr. ?" "$output" ||
    fail "\"End adr. less then start adr. ?\" never reached the terminal"
[ "$(tr -cd '\a' <"$output" | wc -c)" -ge 3 ] || fail "fewer than three bells reached the terminal"
# 200 units after the message and 3 x 63 between the bells: at least 0.42 s (late is fine).
[ -n "$asked_again" ] && [ $((asked_again - started)) -ge 420000000 ] ||
    fail "the message went after $(((asked_again - started) / 1000000)) ms"
keys Escape
wait_for "Select which function ?" || finish

# Compare a blank chip with a zone of zeros: the heading reaches the terminal before the list,
# which starts only after its pause (the list itself runs in virtual time, at once).
: >"$output"
keys c && wait_for "Ready to compare (Y/<CR>)?" || finish
started=$(now)
keys y
listed=
for i in $(seq 300); do
    screen_text | grep -qF -- ":FF ---- " && { listed=$(now); break; }
    sleep 0.05
done
[ -n "$listed" ] || { fail "the list never appeared"; screen_text; finish; }
wait_for "Press any key to back to main menu" && keys Enter
heading_at=$(grep -boF "Error at following address :" "$output" | head -1 | cut -d: -f1)
first_line_at=$(grep -boF ":FF ---- " "$output" | head -1 | cut -d: -f1)
if [ -z "$heading_at" ] || [ -z "$first_line_at" ]; then
    fail "the heading or the list never reached the terminal"
elif [ "$heading_at" -ge "$first_line_at" ]; then
    fail "the heading was drawn only with the list"
fi
# Three bells (3 x 63 units) and the 1000-unit pause before the first line.
[ $((listed - started)) -ge 1300000000 ] ||
    fail "the list began $(((listed - started) / 1000000)) ms after the key"
wait_for "Select which function ?" || finish

expect_quit_writes_settings eprom4.dat
finish
