#!/usr/bin/env bash
# tools/setup/install-packages against stand-ins for dpkg-query, dpkg, apt-get, sudo and id:
# silent when everything is there, installs only what is missing (as root, or through sudo)
# from one list or several in one apt run, says so in two lines with apt's own output kept
# back, adds the architecture a package names, and without sudo, or when apt-get fails, stops
# with the lines to run and, for a failure, apt's output.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/setup" "$work/bin"
cp "$script" "$work/setup/install-packages"
printf 'cmake\nlibfoo-dev   # a comment\n\nlibbar-dev\n' >"$work/setup/packages"

# dpkg-query prints "installed NAME" for each asked package listed in the state file.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for name in "$@"; do
    case $name in -*) continue ;; esac
    grep -qx "$name" "$STATE/installed" && echo "installed $name"
done
exit 0
STUB
# apt-get records its arguments and talks as apt does; "install" marks its packages installed
# (and one more that they need) unless told to fail.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STATE/calls"
echo "Reading package lists..."
[ -e "$STATE/apt-fails" ] && { echo "E: Unable to locate package libfoo-dev" >&2; exit 100; }
count=0
for word in "$@"; do
    case $word in install) installing=1 ;; -*|update|*=*) ;; *) [ -n "${installing:-}" ] && echo "$word" >>"$STATE/installed" && count=$((count + 1)) && echo "Setting up $word (1.0) ..." ;; esac
done
[ -n "${installing:-}" ] && echo "0 upgraded, $((count + 1)) newly installed, 0 to remove and 0 not upgraded."
exit 0
STUB
# dpkg knows amd64 and the foreign architectures in the state file; adding one is recorded.
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
case $1 in
--print-architecture) echo amd64 ;;
--print-foreign-architectures) cat "$STATE/foreign" 2>/dev/null ;;
--add-architecture) echo "dpkg $*" >>"$STATE/calls" && echo "$2" >>"$STATE/foreign" ;;
*) exit 2 ;;
esac
STUB
printf '#!/bin/sh\necho "sudo" >>"$STATE/calls"\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/bin/id"
chmod +x "$work/bin/"*

# run CASE UID [no-sudo]: runs the script with a fresh call log; sets out, err, status, calls.
run() {
    export STATE="$work/state.$1" FAKE_UID=$2
    mkdir -p "$STATE"
    : >"$STATE/calls"
    local path="$work/bin:$PATH"
    if [ "${3:-}" = no-sudo ]; then
        # Only what the script needs, so that no sudo of this machine is found.
        mkdir -p "$work/nosudo"
        for tool in dpkg-query dpkg apt-get id; do ln -sf "$work/bin/$tool" "$work/nosudo/$tool"; done
        for tool in sed grep dirname tr; do ln -sf "$(command -v $tool)" "$work/nosudo/$tool"; done
        path="$work/nosudo"
    fi
    out=$(PATH=$path /bin/sh "$work/setup/install-packages" "${LISTS[@]}" 2>"$STATE/err")
    status=$?
    err=$(cat "$STATE/err")
    calls=$(cat "$STATE/calls")
}

LISTS=()  # the script's own list
# All present: nothing said, nothing run.
mkdir -p "$work/state.all" && printf 'cmake\nlibfoo-dev\nlibbar-dev\n' >"$work/state.all/installed"
run all 1000
[ "$status" -eq 0 ] && [ -z "$out$err$calls" ] ||
    fail "all present: status $status, said: $out$err, ran: $calls"

# As root: only the missing ones, in two lines without apt's own, then silence on the second run.
mkdir -p "$work/state.root" && echo cmake >"$work/state.root/installed"
run root 0
[ "$status" -eq 0 ] && [ -z "$err" ] || fail "as root: status $status: $err"
grep -q "install -y --no-install-recommends libfoo-dev libbar-dev$" <<<"$calls" ||
    fail "as root: apt-get was not asked for exactly the missing packages: $calls"
grep -q "^sudo" <<<"$calls" && fail "as root: sudo was used"
expected=$(printf '%s\n' "Installing missing Debian packages: libfoo-dev libbar-dev" \
                   "Installed libfoo-dev libbar-dev (3 packages with what they need)")
[ "$out" = "$expected" ] || fail "as root: said: $out"
run root 0
[ "$status" -eq 0 ] && [ -z "$out$err$calls" ] ||
    fail "second run: status $status, said: $out$err, ran: $calls"

# Not root, with sudo: apt-get through sudo.
mkdir -p "$work/state.sudo" && : >"$work/state.sudo/installed"
run sudo 1000
[ "$status" -eq 0 ] && [ "$(grep -c '^sudo$' <<<"$calls")" -eq 2 ] ||
    fail "with sudo: status $status, ran: $calls"

# Not root, no sudo: the line to run, and nothing else.
mkdir -p "$work/state.nosudo" && echo libbar-dev >"$work/state.nosudo/installed"
run nosudo 1000 no-sudo
[ "$status" -eq 1 ] && [ -z "$calls" ] && grep -qx "    apt-get install -y cmake libfoo-dev" <<<"$err" ||
    fail "without sudo: status $status, ran: $calls, said: $err"

# apt-get fails: apt's own output, then the line to run.
mkdir -p "$work/state.fails" && : >"$work/state.fails/installed" && touch "$work/state.fails/apt-fails"
run fails 0
[ "$status" -eq 1 ] && grep -qx "    apt-get install -y cmake libfoo-dev libbar-dev" <<<"$err" &&
    grep -qx "E: Unable to locate package libfoo-dev" <<<"$err" ||
    fail "apt-get failing: status $status, said: $err"

# Two lists, a name in both: one update and one install, each missing package named once.
printf 'libbar-dev\nlibbaz-dev   # the tests\n' >"$work/packages-test"
LISTS=("$work/setup/packages" "$work/packages-test")
mkdir -p "$work/state.two" && echo cmake >"$work/state.two/installed"
run two 0
[ "$status" -eq 0 ] && [ "$(grep -c ' update$' <<<"$calls")" -eq 1 ] &&
    [ "$(grep -c ' install ' <<<"$calls")" -eq 1 ] &&
    grep -q "install -y --no-install-recommends libfoo-dev libbar-dev libbaz-dev$" <<<"$calls" ||
    fail "two lists: status $status, ran: $calls"

# A list of its own with a package of another architecture: the architecture is added first
# (once, and not when dpkg knows it), and the lines to run by hand say so.
printf 'cmake\nlibfoo-dev:i386\nlibbar-dev:i386\n' >"$work/packages-i386"
LISTS=("$work/packages-i386")
mkdir -p "$work/state.arch" && echo cmake >"$work/state.arch/installed"
run arch 0
[ "$status" -eq 0 ] && [ "$(head -1 <<<"$calls")" = "dpkg --add-architecture i386" ] &&
    [ "$(grep -c '^dpkg' <<<"$calls")" -eq 1 ] &&
    grep -q "install -y --no-install-recommends libfoo-dev:i386 libbar-dev:i386$" <<<"$calls" ||
    fail "another architecture: status $status, ran: $calls"
mkdir -p "$work/state.known" && echo i386 >"$work/state.known/foreign" &&
    : >"$work/state.known/installed"
run known 0
[ "$status" -eq 0 ] && ! grep -q '^dpkg' <<<"$calls" ||
    fail "an architecture dpkg knows was added again: $calls"
mkdir -p "$work/state.arch-nosudo" && : >"$work/state.arch-nosudo/installed"
run arch-nosudo 1000 no-sudo
expected=$(printf '    %s\n' "dpkg --add-architecture i386" "apt-get update" \
                   "apt-get install -y cmake libfoo-dev:i386 libbar-dev:i386")
[ "$status" -eq 1 ] && [ -z "$calls" ] && [ "$(tail -3 <<<"$err")" = "$expected" ] ||
    fail "another architecture without sudo: status $status, ran: $calls, said: $err"

[ "$failures" -eq 0 ] && echo "install-packages behaves in all nine cases"
exit $((failures > 0))
