#!/usr/bin/env bash
# split4 against cp of the same 64 MB source, whole process against whole process, in one
# hyperfine run. Needs: hyperfine. Build first with `make bench`.
# Usage: bench/split4/run.sh [split4 binary]   (RUNS=n for the number of timed runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
split4="$(realpath "${1:-$root/build-bench/bin/split4}")"
runs="${RUNS:-30}"
command -v hyperfine >/dev/null || { echo "missing hyperfine (apt-get install hyperfine)"; exit 1; }
[ -x "$split4" ] || { echo "no $split4: run make bench first"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((64 * 1024 * 1024)) /dev/urandom > source.bin

# The four outputs put back together byte by byte in turn must give the source again.
"$split4" source.bin p1 p2 p3 p4 >/dev/null
python3 - <<'PY'
parts = [open(f"p{i}", "rb").read() for i in range(1, 5)]
joined = bytearray(sum(map(len, parts)))
for i, part in enumerate(parts):
    joined[i::4] = part
assert bytes(joined) == open("source.bin", "rb").read(), "split4 output does not interleave back"
PY

# Each run writes new output files: emptying the previous run's files would wait for the system
# to finish writing them to disk, which times the disk rather than the tool.
hyperfine -N --warmup 3 --runs "$runs" --prepare "rm -f p1 p2 p3 p4 copy.bin" \
    --export-csv split4.csv \
    "$split4 source.bin p1 p2 p3 p4" "cp source.bin copy.bin" >/dev/null
awk -F, 'NR > 1 { median[NR - 1] = $4 * 1000 }
    END {
        printf "64 MB: medians split4 %.1f ms, cp %.1f ms\n", median[1], median[2]
        printf "64 MB: split4/cp %.2f (target <= 1.5)\n", median[1] / median[2]
    }' split4.csv
