#!/usr/bin/env bash
# Every manual page renders without a warning (mandoc's lint and groff with all warnings on),
# fits an 80-column terminal, names its program, and refers only to pages that exist.
set -u
man_dir=$1
for tool in mandoc groff; do
    command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pages=("$man_dir"/*.1)
[ -e "${pages[0]}" ] || { echo "FAIL: no pages in $man_dir"; exit 1; }
for page in "${pages[@]}"; do
    name=$(basename "$page" .1)
    lint=$(mandoc -T lint -W warning "$page" 2>&1) || fail "$name: mandoc lint failed"
    [ -z "$lint" ] || fail "$name: mandoc says: $lint"
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || fail "$name: groff says: $warnings"
    text=$(MANWIDTH=80 mandoc -T ascii -O width=80 "$page" 2>/dev/null | sed "s/.\x08//g")
    wide=$(awk 'length > 80' <<<"$text")
    [ -z "$wide" ] || fail "$name: lines wider than 80 columns: $wide"
    # The NAME line lists the program (eprom1 shares eprom4's page).
    name_line=$(sed -n '/^NAME/{n;p;q}' <<<"$text")
    grep -qE "(^|[ ,])$name([ ,]|$)" <<<"$name_line" ||
        fail "$name: the NAME line does not name it: $name_line"
    for section in SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || fail "$name: no $section section"
    done
    for ref in $(sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$page" | sed -n 's/^\.BR \([^ ]*\) (1).*/\1/p'); do
        ref=${ref//\\%/}
        ref=${ref//\\-/-}
        [ -e "$man_dir/$ref.1" ] || fail "$name: SEE ALSO names $ref(1), which has no page"
    done
done
[ "$failures" -eq 0 ] && echo "${#pages[@]} pages render cleanly"
exit $((failures > 0))
