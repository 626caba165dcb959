#!/usr/bin/env bash
# The install rules put every program into bin/ and its manual page into share/man/man1/
# under DESTDIR and the prefix (and nowhere else), and the installed programs run and answer
# --version with their name and the project's version.
set -u
build_dir=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

programs=(eprom4 eprom1 hex2bin split4 eprom-sim)
for prefix in /usr/local /opt/eprom; do
    dest="$work/dest$prefix"
    if ! DESTDIR="$dest" cmake --install "$build_dir" --prefix "$prefix" >"$work/log" 2>&1; then
        fail "install to $prefix: $(cat "$work/log")"
        continue
    fi
    root="$dest$prefix"
    outside=$(find "$dest" \( -type f -o -type l \) ! -path "$root/*")
    [ -z "$outside" ] || fail "$prefix: installed outside the prefix: $outside"
    for program in "${programs[@]}"; do
        binary="$root/bin/$program"
        if [ ! -x "$binary" ]; then
            fail "$prefix: $program is not installed in bin/"
            continue
        fi
        answer=$("$binary" --version 2>&1)
        status=$?
        [ "$status" -eq 0 ] && [ "$answer" = "$program $version" ] ||
            fail "$program --version: status $status, said: $answer (expected: $program $version)"
        page="$root/share/man/man1/$program.1"
        if [ ! -f "$page" ]; then
            fail "$prefix: no manual page for $program"
        elif command -v mandoc >/dev/null &&
             ! mandoc -T ascii "$page" 2>/dev/null | sed "s/.\x08//g" | grep -q "$program"; then
            fail "$prefix: the installed page of $program does not render"
        fi
    done
done
[ "$failures" -eq 0 ] && echo "installed and answering --version: ${programs[*]}"
exit $((failures > 0))
