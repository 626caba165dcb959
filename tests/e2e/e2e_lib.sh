# Shared by the end-to-end scripts: runs a program in a private tmux server and reads its
# screen. Every wait is a bounded poll.

set -u

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: skipped"
    exit 77
fi

E2E_ROOT=$(mktemp -d)
E2E_SOCKET="eprom-e2e-$$-$RANDOM"
E2E_FAILURES=0
export TMUX_TMPDIR="$E2E_ROOT"
unset TMUX

e2e_cleanup() {
    tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
    rm -rf "$E2E_ROOT"
}
trap e2e_cleanup EXIT

tm() { tmux -L "$E2E_SOCKET" "$@"; }

fail() {
    echo "FAIL: $*"
    E2E_FAILURES=$((E2E_FAILURES + 1))
}

# start_program NAME BINARY [WIDTH HEIGHT]: runs BINARY in a fresh directory $E2E_ROOT/NAME in a
# terminal of its own; the pane records the terminal settings before and after, the exit status
# and standard error, and then stays open so that its terminal can be inspected.
start_program() {
    local name=$1 binary=$2 width=${3:-80} height=${4:-25}
    E2E_DIR="$E2E_ROOT/$name"
    E2E_TARGET="$name"
    mkdir -p "$E2E_DIR"
    # Job control, as in an interactive shell: the program runs as the terminal's foreground
    # process group, so that Ctrl-C reaches it and not this script.
    cat >"$E2E_DIR/run.sh" <<RUN
set -m
export LANG=C.UTF-8
cd "$E2E_DIR" || exit 1
stty -g >stty.before
"$binary" 2>stderr.txt
echo \$? >status.tmp
stty -g >stty.after
mv status.tmp status
exec sleep 600
RUN
    if tm has-session 2>/dev/null; then
        tm new-session -d -s "$name" -x "$width" -y "$height" "sh $E2E_DIR/run.sh"
    else
        tm -f /dev/null new-session -d -s "$name" -x "$width" -y "$height" "sh $E2E_DIR/run.sh"
    fi
}

screen_text() { tm capture-pane -p -t "$E2E_TARGET"; }

# Row N (0-24), columns 0-39, trailing blanks removed: the main menu's half of the screen.
left_half() { screen_text | sed -n "$(($1 + 1))p" | cut -c1-40 | sed 's/ *$//'; }

# Row N whole, trailing blanks removed.
screen_row() { screen_text | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }

pane_flag() { tm display-message -p -t "$E2E_TARGET" "#{$1}"; }

# wait_for_row N TEXT: up to 10 s for row N to read TEXT (whole row, trailing blanks removed).
wait_for_row() {
    local i
    for i in $(seq 100); do
        [ "$(screen_row "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "row $1 is not \"$2\"; the screen:"
    screen_text
    return 1
}

# Keys typed into the program's terminal (tmux key names).
keys() { tm send-keys -t "$E2E_TARGET" "$@"; }

# wait_for_text TEXT [SECONDS]: up to SECONDS (10) for TEXT to appear anywhere on the screen.
wait_for_text() {
    local i
    for i in $(seq $((${2:-10} * 10))); do
        screen_text | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "\"$1\" never appeared; the screen:"
    screen_text
    return 1
}

# Up to 10 s for the program to end.
wait_for_exit() {
    local i
    for i in $(seq 100); do
        [ -f "$E2E_DIR/status" ] && return 0
        sleep 0.1
    done
    fail "the program did not end; the screen:"
    screen_text
    return 1
}

expect_row() {
    local row=$1 expected=$2 actual
    actual=$(left_half "$row")
    [ "$actual" = "$expected" ] || fail "row $row is \"$actual\", expected \"$expected\""
}

expect_status() {
    local status
    status=$(cat "$E2E_DIR/status")
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

# The terminal is as the shell had it: same settings, main screen, cursor shown, cursor keys
# in their normal mode.
expect_terminal_restored() {
    cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
        fail "terminal settings not restored: $(cat "$E2E_DIR/stty.before") -> $(cat "$E2E_DIR/stty.after")"
    [ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen"
    [ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden"
    [ "$(pane_flag keypad_cursor_flag)" = 0 ] || fail "cursor keys left in application mode"
}

expect_no_errors() {
    [ ! -s "$E2E_DIR/stderr.txt" ] || fail "standard error: $(cat "$E2E_DIR/stderr.txt")"
}

# The screen right after start: banner, prompt with the cursor behind it.
expect_start_screen() {
    local model_line=$1
    wait_for_row 24 "Select which function ?" || return 1
    expect_row 0 "TARVELIN EPROM Programmer V7.1"
    case "$(left_half 1)" in
        "$model_line"*) ;;
        *) fail "row 1 is \"$(left_half 1)\", expected it to start with \"$model_line\"" ;;
    esac
    expect_row 2 "--------  Main Function Menu  ---------"
    expect_row 22 "[Q]: Quit"
    expect_row 23 "--------------------------------------"
    [ "$(pane_flag cursor_y),$(pane_flag cursor_x)" = "24,24" ] ||
        fail "cursor at row $(pane_flag cursor_y), column $(pane_flag cursor_x), expected 24, 24"
}

# Q quits with status 0, the terminal restored and the default settings written.
expect_quit_writes_settings() {
    local settings_file=$1
    tm send-keys -t "$E2E_TARGET" q
    wait_for_exit || return 1
    expect_status 0
    expect_no_errors
    expect_terminal_restored
    printf '2A0\n0\n6\n1\n' | cmp -s - "$E2E_DIR/$settings_file" ||
        fail "$settings_file holds \"$(cat "$E2E_DIR/$settings_file" 2>&1)\", expected 2A0, 0, 6, 1"
}

# Ctrl-C ends the program with the terminal restored.
expect_interrupt_restores() {
    tm send-keys -t "$E2E_TARGET" C-c
    wait_for_exit || return 1
    expect_status 130
    expect_terminal_restored
}

# check_quit BINARY MODEL-LINE SETTINGS-FILE [ROW=TEXT...]: the start screen with the model's own
# menu rows (columns 0-39), then Q.
check_quit() {
    local binary=$1 model_line=$2 settings_file=$3 row
    shift 3
    start_program quit "$binary"
    expect_start_screen "$model_line" || return 1
    for row in "$@"; do expect_row "${row%%=*}" "${row#*=}"; done
    expect_quit_writes_settings "$settings_file"
}

# check_interrupt BINARY MODEL-LINE: Ctrl-C at the prompt.
check_interrupt() {
    start_program interrupt "$1"
    expect_start_screen "$2" && expect_interrupt_restores
}

finish() {
    if [ "$E2E_FAILURES" -ne 0 ]; then
        echo "$E2E_FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# unfolded FILE: the output with each line that was folded to fit 80 columns joined again.
unfolded() {
    awk 'NR > 1 && /^  / { line = line " " substr($0, 3); next }
         NR > 1 { print line }
         { line = $0 }
         END { if (NR) print line }' "$1"
}
