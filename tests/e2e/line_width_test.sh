#!/usr/bin/env bash
# Every line the programs print fits a terminal of 80 columns: the help texts, the usage after a
# bad command line, the catalogue and the chip models, the head tool's lines, the commands' lines
# on the simulated head (the first line, warnings, results, refusals) and the dialogues of
# hex2bin and split4. File names are short here: a long one may make its own line longer.
# Usage: line_width_test.sh DIRECTORY-OF-THE-BUILT-PROGRAMS
set -u
bin=$(cd "$1" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset EPROM_HEAD EPROM_CARD EPROM_SIM_TIME EPROM_TRACE EPROM_TRACE_ZONE EPROM_LOG EPROM_PRINTER
failures=0
runs=0

# run PROGRAM ARGS...: runs it with standard input from /dev/null and checks every line of its
# standard output and standard error.
run() {
    local program=$1
    shift
    local said wide
    said=$("$bin/$program" "$@" </dev/null 2>&1)
    runs=$((runs + 1))
    [ -n "$said" ] || { echo "FAIL: $program $*: printed nothing"; failures=$((failures + 1)); }
    wide=$(tr '\r' '\n' <<<"$said" | awk 'length > 80 { printf "%d columns: %s\n", length, $0 }')
    if [ -n "$wide" ]; then
        echo "FAIL: $program $*:"
        echo "$wide"
        failures=$((failures + 1))
    fi
}

for program in eprom4 eprom1 hex2bin split4 eprom-sim; do
    run $program --help
    run $program --version
done
run eprom4 program --algorithm FAST fw.bin
run eprom1 verify --master 2 fw.bin
run eprom4 devices
run eprom-sim models

# The head tool: a new head, chips with faults, and what it says of them.
run eprom-sim show
run eprom-sim insert all 27512
run eprom-sim insert 3 27512 --stuck 1A3F:04 --slow 3
run eprom-sim insert 4 87C257 --damaged
run eprom-sim insert 3 27512
run eprom-sim insert 4 2764A
run eprom-sim erase all
run eprom-sim remove 4
run eprom-sim insert 4 27512
run eprom-sim insert 9 2764A
run eprom-sim insert 1 27999
run eprom-sim --eprom1 show

# The commands, on the default 8 KB device and on the 64 KB chips in the head.
head -c 8192 /dev/urandom >fw.bin
head -c 9216 /dev/urandom >big.bin
cp fw.bin other.bin
printf '\x5a\xa5' | dd of=other.bin bs=1 seek=$((0x123)) conv=notrunc 2>/dev/null
x512=(--device 27/27C/x512 --zone 0000-1FFF)
run eprom4 blank "${x512[@]}"
run eprom4 program "${x512[@]}" --algorithm QUICK fw.bin
run eprom4 program "${x512[@]}" --blank-check other.bin
run eprom4 verify "${x512[@]}" other.bin
run eprom4 compare "${x512[@]}" other.bin
run eprom4 read "${x512[@]}" --master 2 back.hex
run eprom4 compare "${x512[@]}" --master 2 back.hex
run eprom4 blank --device 27/27C/x512 --zone E000-FFFF@FFF0
run eprom4 program --sockets 2 "${x512[@]}" fw.bin
run eprom4 program --device 27/27C/x32A --zone 0000-0FFF --partial fw.bin
run eprom4 program big.bin
run eprom4 program --partial "${x512[@]}" --offset 1000 big.bin
run eprom4 program --offset E000 --zone 0000-1FFF --device 27/27C/x512 fw.bin
run eprom4 verify nosuch.bin
mkfifo out.fifo && run eprom4 read "${x512[@]}" out.fifo
run eprom4

# hex2bin and split4: their banners and closing lines. (With its answers piped in, a dialogue's
# prompts would run together on one line, as no Enter is echoed.)
run eprom4 read "${x512[@]}" fw.hex
run hex2bin fw.hex fw2.bin I 0000
head -n 3 fw.hex | sed '2s/..$/00/' >damaged.hex
run hex2bin damaged.hex damaged.bin I 0000
run hex2bin nosuch.hex x.bin I 0000
run split4 fw.bin a b c d
run split4 nosuch.bin a b c d
run split4 fw.bin fw.bin b c d

[ "$failures" -eq 0 ] && echo "$runs runs, every line within 80 columns"
exit $((failures > 0))
