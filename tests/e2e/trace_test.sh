# Signal traces as an operator takes them: a trace file that cannot be written, or a zone that
# makes no sense, is refused before the screen is touched; a program pass on the simulated head
# writes a VCD file that the gtkwave package's vcd2fst and sigrok-cli both read.
# Usage: trace_test.sh PATH-TO-eprom4-OR-eprom1
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1
name=${binary##*/}

# refusal DESCRIPTION EXPECTED-STDERR ENV...
refusal() {
    local what=$1 expected=$2 err status
    shift 2
    err=$(cd "$E2E_ROOT" && env EPROM_HEAD="$E2E_ROOT/refused.head" "$@" "$binary" \
        </dev/null 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 1 ] && [ "$err" = "$expected" ] ||
        fail "$what: status $status, standard error \"$err\", expected \"$expected\""
}
mkdir "$E2E_ROOT/a-directory"
refusal "trace in a missing directory" \
    "$name: cannot write the signal trace $E2E_ROOT/missing/run.vcd: No such file or directory" \
    EPROM_TRACE="$E2E_ROOT/missing/run.vcd"
refusal "trace onto a directory" \
    "$name: cannot write the signal trace $E2E_ROOT/a-directory: a directory, not a file" \
    EPROM_TRACE="$E2E_ROOT/a-directory"
refusal "zone backwards" \
    "$name: EPROM_TRACE_ZONE must be START-END, two hexadecimal device addresses up to FFFF (e.g. 0100-01FF), not '200-100'" \
    EPROM_TRACE=run.vcd EPROM_TRACE_ZONE=200-100
[ -e "$E2E_ROOT/run.vcd" ] && fail "a refused run left a trace file"

# Zone: buffer 0-3 to device addresses 0100-0103, then program it with a trace running.
export EPROM_TRACE=run.vcd
start_program trace "$binary"
wait_for_row 24 "Select which function ?" || finish
keys z && wait_for_text "TARGET ZONE start adr:" && keys 0 Enter &&
    wait_for_text "TARGET ZONE end   adr:" && keys 3 Enter &&
    wait_for_text "EPROM       start adr:" && keys 100 Enter &&
    wait_for_text "Or press <CR> to back to main menu." && keys Enter &&
    wait_for_row 24 "Select which function ?" &&
    keys p && wait_for_text "Ready to program (Y/<CR>)?" && keys y &&
    wait_for_text "Ok" && keys Enter && wait_for_row 24 "Select which function ?" &&
    keys q && wait_for_exit && expect_status 0 && expect_no_errors
trace="$E2E_DIR/run.vcd"
[ -s "$trace" ] || { fail "no trace written"; finish; }
grep -q '^\$timescale 1ns \$end$' "$trace" || fail "the trace is not in nanoseconds"

missing=
if command -v vcd2fst >/dev/null 2>&1; then
    out=$(vcd2fst "$trace" "$E2E_DIR/run.fst" 2>&1) && [ -s "$E2E_DIR/run.fst" ] ||
        fail "vcd2fst did not convert the trace: $out"
else
    missing="$missing vcd2fst"
fi
if command -v sigrok-cli >/dev/null 2>&1; then
    shown=$(sigrok-cli -I vcd -i "$trace" --show 2>&1) || fail "sigrok-cli did not read the trace: $shown"
    for signal in A0 A12 D0 D7 CE_n OE_n PGM_n; do
        grep -qx -- "- $signal: logic" <<<"$shown" || fail "sigrok-cli does not list $signal: $shown"
    done
else
    missing="$missing sigrok-cli"
fi
if [ -n "$missing" ] && [ "$E2E_FAILURES" -eq 0 ]; then
    echo "not installed:$missing: the readers' checks skipped"
    exit 77
fi
finish
