#!/usr/bin/env bash
# hex2bin against srec_cat and objcopy, whole process against whole process, in one hyperfine
# run per input format: a 256 KB image written as Intel HEX (segment records) and as S-records.
# Needs: srecord, hyperfine, binutils. Build first with `make bench`.
# Usage: bench/hex2bin/run.sh [hex2bin binary]   (RUNS=n for the number of timed runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
hex2bin="$(realpath "${1:-$root/build-bench/bin/hex2bin}")"
runs="${RUNS:-100}"
for tool in srec_cat objcopy hyperfine; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install srecord hyperfine binutils)"; exit 1; }
done
[ -x "$hex2bin" ] || { echo "no $hex2bin: run make bench first"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 262144 /dev/urandom > image.bin
srec_cat image.bin -binary -o image.hex -intel -address-length=3
srec_cat image.bin -binary -o image.s28 -motorola -address-length=3

# Every tool must give back the same image before any is timed.
"$hex2bin" image.hex h.bin I 0000 >/dev/null
"$hex2bin" image.s28 s.bin M 00000000 >/dev/null
srec_cat image.hex -intel -o srec_h.bin -binary
objcopy -I ihex -O binary image.hex objcopy_h.bin
srec_cat image.s28 -motorola -o srec_s.bin -binary 2>/dev/null  # warns of no start address
objcopy -I srec -O binary image.s28 objcopy_s.bin
for out in h.bin s.bin srec_h.bin objcopy_h.bin srec_s.bin objcopy_s.bin; do
    cmp image.bin "$out"
done

# Each run writes a new output file: emptying the previous run's file would wait for the system
# to finish writing it to disk, which times the disk rather than the tool.
measure() {  # name, the outputs to remove before each run, then the three commands
    local name="$1" outputs="$2"
    shift 2
    hyperfine -N --warmup 10 --runs "$runs" --prepare "rm -f $outputs" \
        --export-csv "$name.csv" "$@" >/dev/null
    awk -F, -v name="$name" 'NR > 1 { median[NR - 1] = $4 * 1000 }
        END {
            printf "%s: medians hex2bin %.2f ms, srec_cat %.2f ms, objcopy %.2f ms\n",
                   name, median[1], median[2], median[3]
            printf "%s: hex2bin/srec_cat %.2f (target <= 0.5), hex2bin/objcopy %.2f (target <= 1.0)\n",
                   name, median[1] / median[2], median[1] / median[3]
        }' "$name.csv"
}
measure intel "h.bin srec_h.bin objcopy_h.bin" "$hex2bin image.hex h.bin I 0000" \
    "srec_cat image.hex -intel -o srec_h.bin -binary" \
    "objcopy -I ihex -O binary image.hex objcopy_h.bin"
measure motorola "s.bin srec_s.bin objcopy_s.bin" "$hex2bin image.s28 s.bin M 00000000" \
    "srec_cat image.s28 -motorola -o srec_s.bin -binary" \
    "objcopy -I srec -O binary image.s28 objcopy_s.bin"
