#!/usr/bin/env bash
# Dumps 64 MiB of random bytes with the library (bench_dump_file) and with xxd, one after
# the other, five times each, and prints the median times and their ratio, with the peak
# memory of the library's dump. Usage: bench/dump-vs-xxd.sh BUILD_DIR
set -euo pipefail
build="${1:-build-bench}"
tool="$build/bench/bench_dump_file"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((64 << 20)) /dev/urandom > "$work/in"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

ours=() theirs=()
for _ in 1 2 3 4 5; do
  ours+=("$(seconds "$tool" "$work/in" "$work/ours")")
  theirs+=("$(seconds sh -c "xxd '$work/in' > '$work/theirs'")")
done
a=$(printf '%s\n' "${ours[@]}" | median)
b=$(printf '%s\n' "${theirs[@]}" | median)
peak=$(/usr/bin/time -f %M "$tool" "$work/in" "$work/ours" 2>&1 >/dev/null | tail -1)
echo "DataToDump 64 MiB: ${a}s, xxd: ${b}s, xxd/DataToDump = $(echo "scale=2; $b / $a" | bc)"
echo "DataToDump peak resident memory: $((peak / 1024)) MiB (input 64 MiB, output $(( $(stat -c %s "$work/ours") >> 20 )) MiB)"
