#!/usr/bin/env bash
# What the program refuses before it touches the screen: a real card whose ports cannot be
# opened, an unknown card choice, a standard input that is not a terminal. Each ends with one
# clear line on standard error and status 1.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

expect_refusal() {  # expect_refusal DESCRIPTION PATTERN ENV...
    local what=$1 pattern=$2
    shift 2
    local err status
    err=$(env "$@" $as_user "$program" </dev/null 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 1 ] || ! grep -qE "$pattern" <<<"$err"; then
        echo "FAIL: $what: status $status, stderr: $err"
        failures=$((failures + 1))
    fi
    if [ -z "${planted:-}" ] && { [ -e eprom4.dat ] || [ -e eprom1.dat ]; }; then
        echo "FAIL: $what: a settings file was written"
        failures=$((failures + 1))
    fi
}

# The real card refused: as an ordinary user (root runs it as nobody, who may not open ports).
as_user=
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "setpriv missing: cannot drop root"; exit 77; }
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
    chmod 755 "$work" "$(dirname "$program")"
fi
expect_refusal "real card refused" '^eprom[41]: cannot open I/O ports 0x2A0-0x2A4: ' EPROM_CARD=ports
expect_refusal "unknown card" "EPROM_CARD must be 'sim' or 'ports', not 'isa'" EPROM_CARD=isa
# A base the card cannot be set to is refused before any port is asked for, root or not; a
# settings file that is a link or a FIFO is refused, neither read through nor replaced.
planted=yes
for base in 123 2A4 400; do
    name=$(basename "$program").dat
    printf '%s\n0\n6\n1\n' "$base" >"$name"
    expect_refusal "base $base" "^eprom[41]: the I/O base 0x$base is not one the card can be set to \(0x200 to 0x3F8, a multiple of 8\): correct line 1 of $name\$" EPROM_CARD=ports
    rm -f "$name"
done
ln -s /etc/hostname "$(basename "$program").dat"
expect_refusal "linked settings" "^eprom[41]: eprom[41].dat is a symbolic link\$" EPROM_CARD=sim
[ -L "$(basename "$program").dat" ] || { echo "FAIL: the link was replaced"; failures=$((failures + 1)); }
rm -f "$(basename "$program").dat"
mkfifo "$(basename "$program").dat"
expect_refusal "FIFO settings" "^eprom[41]: eprom[41].dat is a FIFO, not a file\$" EPROM_CARD=sim
rm -f "$(basename "$program").dat"
planted=
expect_refusal "unknown time" "EPROM_SIM_TIME must be 'virtual' or 'real'" EPROM_SIM_TIME=fast
# The simulated head is opened before the terminal, so it goes where that user may write.
mkdir "$work/writable" && chmod 777 "$work/writable"
expect_refusal "no terminal" 'standard input is not a terminal' EPROM_CARD=sim \
    EPROM_HEAD="$work/writable/head"

[ "$failures" -eq 0 ] && echo "all refusals as expected"
exit $((failures > 0))
