#!/usr/bin/env bash
# Compares two builds of one Google Benchmark program, side by side in one run: the two
# binaries run alternately RUNS times (so both meet the same load), and each benchmark's
# line gives the median over the runs of cpu-time(after) / cpu-time(before); below 1, the
# second binary is faster.
#
#   bench/ab.sh BEFORE AFTER [BENCHMARK FLAGS...]
#   RUNS=9 bench/ab.sh /tmp/bench_codepage.old build/bench/bench_codepage --benchmark_min_time=0.2
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BEFORE AFTER [BENCHMARK FLAGS...]" >&2; exit 2; }
before="$1"
after="$2"
shift 2
runs="${RUNS:-5}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu NAME...: "benchmark cpu-time" lines of one run of a program, in CSV order.
cpu() { "$@" --benchmark_format=csv 2>/dev/null | awk -F, 'NR > 1 { gsub(/"/, "", $1); print $1, $4 }'; }

for ((i = 0; i < runs; i++)); do
  cpu "$before" "$@" > "$work/before.$i"
  cpu "$after" "$@" > "$work/after.$i"
  paste -d' ' "$work/before.$i" "$work/after.$i" | awk '{ printf "%s %.4f\n", $1, $4 / $2 }' >> "$work/ratios"
done
echo "cpu time after / before, median of $runs alternating runs"
awk '!seen[$1]++ { print $1 }' "$work/ratios" | while read -r name; do
  median=$(awk -v n="$name" '$1 == n { print $2 }' "$work/ratios" | sort -n |
           awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-24s %6.3f\n' "$name" "$median"
done
