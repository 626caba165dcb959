# eprom4 in a real terminal, where the program hands the screen over or the operator wants out
# early: a program started from the editor, a terminal enlarged after the start, a paged DIR
# listing left with Esc, the testing screen on a head that still holds chips.
# Usage: operator_screens_test.sh PATH-TO-eprom4
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1


# The screen's rows that are not blank, trailing blanks removed.
filled_rows() { screen_text | sed 's/ *$//' | grep -v '^$'; }

# wait_for_last_row TEXT: up to 10 s for the last row that is not blank to read TEXT.
wait_for_last_row() {
    local i
    for i in $(seq 100); do
        [ "$(filled_rows | tail -1)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the last row is not \"$1\"; the screen:"
    screen_text
    return 1
}

# wait_for_flag NAME VALUE: up to 10 s for the pane's flag NAME to read VALUE.
wait_for_flag() {
    local i
    for i in $(seq 100); do
        [ "$(pane_flag "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "$1 is $(pane_flag "$1"), expected $2"
    return 1
}

hold_line="Press any key to return to the editor . . ."

# The editor's "." command: the program's output stays on the terminal's own screen under a
# line that waits for a key; a cursor key answers whole and the editor's screen comes back with
# an empty prompt. The name takes a backslash between directories.
start_program shell "$binary"
expect_start_screen "MODEL: TP-404GS" || finish
# make_report_tool: a small program in tools/ of the run's directory.
make_report_tool() {
    mkdir -p "$E2E_DIR/tools"
    printf '#!/bin/sh\necho "report: $*"\necho "its last line"\n' >"$E2E_DIR/tools/report"
    chmod +x "$E2E_DIR/tools/report"
}
make_report_tool
keys 4 && wait_for_text "EDITING COMMAND SUMMARY" &&
    keys -l '. tools\report A B' && keys Enter && wait_for_text "$hold_line" && {
    [ "$(filled_rows | tail -3)" = "$(printf 'report: A B\nits last line\n%s' "$hold_line")" ] ||
        { fail "the program's output is not above the waiting line:"; screen_text; }
    [ "$(pane_flag alternate_on)" = 0 ] || fail "the output is not on the terminal's own screen"
    keys Down && wait_for_last_row "==" && {
        [ "$(pane_flag alternate_on)" = 1 ] || fail "the editor is not back on its own screen"
        wait_for_flag cursor_x 2  # the prompt is empty: the whole key was taken
        filled_rows | grep -qx '==\. tools\\report A B' || fail "the command line is gone"
    }
}
# Once the output was read, Q leaves nothing of it on the shell's screen.
keys q && keys Enter && wait_for_row 24 "Select which function ?" && keys q && wait_for_exit && {
    expect_status 0
    [ -z "$(filled_rows)" ] || { fail "after Q the shell's screen holds:"; screen_text; }
}
# SIGTERM while the output is held: the terminal's settings are put back all the same.
start_program held "$binary"
make_report_tool
expect_start_screen "MODEL: TP-404GS" && keys 4 && wait_for_text "EDITING COMMAND SUMMARY" &&
    keys -l '. tools\report' && keys Enter && wait_for_text "$hold_line" &&
    kill -TERM "$(pgrep -P "$(pane_flag pane_pid)")" && wait_for_exit && {
    expect_status 143
    expect_terminal_restored
}

# Started in a terminal too small and then enlarged, the program leaves nothing of its screen
# behind, whether it ends by Q or by Ctrl-C.
for key in q C-c; do
    start_program "enlarged-$key" "$binary" 60 20
    wait_for_row 0 "The terminal must be at least 80x25; it is now 60x20." &&
        tm resize-window -t "$E2E_TARGET" -x 80 -y 25 &&
        wait_for_row 24 "Select which function ?" && keys "$key" && wait_for_exit && {
        expect_terminal_restored
        [ -z "$(filled_rows)" ] || { fail "after $key the shell's screen holds:"; screen_text; }
    }
done

# DIR /P: Esc at the page pause ends the listing and the next "-DIR " prompt follows.
start_program dir "$binary"
expect_start_screen "MODEL: TP-404GS" && {
    mkdir "$E2E_DIR/many"
    for i in $(seq 100 159); do : >"$E2E_DIR/many/F$i.BIN"; done
    keys 1 && wait_for_row 6 "-DIR" && keys -l 'many /P' && keys Enter &&
        wait_for_text "Press any key to continue . . ." && keys Escape && wait_for_row 24 "-DIR" && {
        [ "$(screen_row 22)" = "Press any key to continue . . ." ] ||
            { fail "the pause is not just above the prompt:"; screen_text; }
        ! screen_text | grep -q "file(s)" || fail "the listing went on after Esc"
        keys Escape && wait_for_row 24 "Select which function ?"
    }
}

# Testing screen (key X) on the new head, which holds a chip in every socket: it says so, and
# N at the first procedure goes back to the main menu.
start_program diag "$binary"
expect_start_screen "MODEL: TP-404GS" && keys x && wait_for_text "Testing and alignment" && {
    [ "$(screen_row 23)" = "The simulated head holds chips (#1 #2 #3 #4): testing may damage them." ] ||
        fail "row 23 is \"$(screen_row 23)\""
    keys 2 && wait_for_row 24 "Quit and take them out with eprom-sim. Test anyway (Y/N)?" &&
        keys n && wait_for_row 24 "Select which function ?" && expect_quit_writes_settings eprom4.dat
}

# Key 2 with an Intel HEX file: its text is loaded as bytes, as described, and the load window
# says what it is and what converts it.
start_program hexload "$binary"
expect_start_screen "MODEL: TP-404GS" && {
    printf ':0200000001FFFE\r\n:00000001FF\r\n' >"$E2E_DIR/FW.HEX"
    keys 2 && wait_for_text "File name:" && keys -l FW.HEX && keys Enter &&
        wait_for_text "Load address :" && keys 0 Enter && wait_for_text "Press any key to continue" && {
        window_row() { screen_row "$1" | sed 's/^.*│\(.*\)│$/\1/; s/ *$//'; }
        [ "$(window_row 14)" = "Ok !   END ADR. : 1D" ] || fail "row 14 is \"$(screen_row 14)\""
        [ "$(window_row 20)" = "Text of an Intel HEX file, loaded" ] ||
            fail "row 20 is \"$(screen_row 20)\""
        [ "$(window_row 21)" = "as bytes: convert it with hex2bin" ] ||
            fail "row 21 is \"$(screen_row 21)\""
        keys Enter && wait_for_row 24 "Select which function ?" && expect_quit_writes_settings eprom4.dat
    }
}

finish
