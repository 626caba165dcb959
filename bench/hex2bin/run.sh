#!/usr/bin/env bash
# hex2bin against objcopy (and srec_cat, for reference), whole process against whole process,
# one hyperfine run per input form of a 256 KB image: Intel HEX in 32-byte records with segment
# records, S2 records of 32 bytes, and the same two forms in records of 255 and 251 bytes
# (lines of 521 and 512 characters), the Intel one with type 04 records.
# Target: hex2bin's median at most 0.5 of objcopy's on every form.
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
srec_cat image.bin -binary -o long.hex -intel -address-length=4 -obs=255
srec_cat image.bin -binary -o long.s28 -motorola -address-length=3 -obs=251

# form name, input, hex2bin's format letter, objcopy's and srec_cat's input format
forms=("intel image.hex I ihex -intel" "srec image.s28 M srec -motorola"
       "intel-long long.hex I ihex -intel" "srec-long long.s28 M srec -motorola")

# Every tool must give back the same image before any is timed.
for form in "${forms[@]}"; do
    read -r name input letter bfd srec <<<"$form"
    "$hex2bin" "$input" h.bin "$letter" 0 >/dev/null
    objcopy -I "$bfd" -O binary "$input" o.bin
    srec_cat "$input" "$srec" -o s.bin -binary 2>/dev/null  # warns of no start address
    for out in h.bin o.bin s.bin; do cmp image.bin "$out"; done
done

# Each run writes a new output file: emptying the previous run's file would wait for the system
# to finish writing it to disk, which times the disk rather than the tool.
for form in "${forms[@]}"; do
    read -r name input letter bfd srec <<<"$form"
    hyperfine -N --warmup 10 --runs "$runs" --prepare "rm -f h.bin o.bin s.bin" \
        --export-csv "$name.csv" "$hex2bin $input h.bin $letter 0" \
        "objcopy -I $bfd -O binary $input o.bin" "srec_cat $input $srec -o s.bin -binary" \
        >/dev/null 2>&1
    # columns: command, mean, stddev, median, user, system, min, max
    awk -F, -v name="$name" 'NR > 1 { median[NR - 1] = $4 * 1000; cpu[NR - 1] = ($5 + $6) * 1000 }
        END {
            printf "%-10s medians hex2bin %.2f ms, objcopy %.2f ms, srec_cat %.2f ms", name,
                   median[1], median[2], median[3]
            printf " (user+system %.2f, %.2f, %.2f ms)\n", cpu[1], cpu[2], cpu[3]
            printf "%-10s hex2bin/objcopy %.2f (target <= 0.5), hex2bin/srec_cat %.2f\n", name,
                   median[1] / median[2], median[1] / median[3]
        }' "$name.csv"
done
