# The README's first session, followed as a new user follows it: after the keys of each step
# (the "screen:" note above a block) every line of the block is on the screen; then each command
# line of the "session" block prints what the block shows.
# Usage: readme_test.sh BINARY-DIRECTORY README
source "${0%/*}/e2e_lib.sh" || exit 1
bin=$1
readme=$2

blocks="$E2E_ROOT/blocks"
mkdir -p "$blocks"
# Block N of the README becomes blocks/N.keys (the step's keys, or "session") and blocks/N.text.
awk -v dir="$blocks" '
    /^<!-- screen: .* -->$/ { n++; keys = $0; sub(/^<!-- screen: /, "", keys); sub(/ -->$/, "", keys)
                              print keys > (dir "/" n ".keys"); want = 1; next }
    /^<!-- session -->$/    { n++; print "session" > (dir "/" n ".keys"); want = 1; next }
    want == 1 && /^```/     { want = 2; next }
    want == 2 && /^```/     { want = 0; next }
    want == 2               { print > (dir "/" n ".text") }
' "$readme"
[ -f "$blocks/1.keys" ] || { fail "no screen or session block in $readme"; finish; }

# press KEYS: a token that names a key (Enter, Escape, Space) or is one character is pressed,
# any other is typed as it stands.
press() {
    eval "set -- $1"
    local token
    for token in "$@"; do
        case $token in
            Enter | Escape | Space | ?) keys "$token" ;;
            *) keys -l "$token" ;;
        esac
        sleep 0.2
    done
}

# shows_block FILE: up to 10 s for every line of FILE to stand on the screen.
shows_block() {
    local i line missing
    for i in $(seq 100); do
        missing=
        while IFS= read -r line; do
            [ -z "$line" ] && continue
            screen_text | grep -qF -- "$line" || { missing=$line; break; }
        done <"$1"
        [ -z "$missing" ] && return 0
        sleep 0.1
    done
    fail "after the keys \"$(cat "${1%.text}.keys")\" the screen lacks \"$missing\":"
    screen_text
    return 1
}

start_program first "$bin/eprom4"
expect_start_screen "MODEL: TP-404GS" || finish
n=1
while [ -f "$blocks/$n.keys" ] && [ "$(cat "$blocks/$n.keys")" != session ]; do
    press "$(cat "$blocks/$n.keys")"
    shows_block "$blocks/$n.text" || finish
    n=$((n + 1))
done
# The session's last step leaves the compare window open: Enter closes it, Q ends the program.
keys Enter && sleep 0.2 && keys q && wait_for_exit && expect_status 0

# The command lines, run where the program ran, each with what it printed (both streams: no
# progress bar is drawn off a terminal).
while [ -f "$blocks/$n.keys" ]; do
    transcript="$E2E_ROOT/session$n.txt"
    : >"$transcript"
    while IFS= read -r line; do
        case $line in
            '$ '*)
                echo "$line" >>"$transcript"
                (cd "$E2E_DIR" && PATH="$bin:$PATH" bash -c "${line#\$ }") >>"$transcript" 2>&1 ;;
        esac
    done <"$blocks/$n.text"
    diff "$blocks/$n.text" "$transcript" >"$E2E_ROOT/diff" ||
        { fail "the README's session $n differs (README <, programs >):"; cat "$E2E_ROOT/diff"; }
    n=$((n + 1))
done

finish
