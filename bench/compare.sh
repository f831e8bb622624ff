#!/usr/bin/env bash
# Compares karometto-cli with the tools people use today, on the same bytes, in one run:
# each pair of commands runs alternately RUNS times (so both meet the same load) and the
# line gives the median of the per-run ratios. Every line also checks that the outputs
# compared are right: round trips give the input back.
#
#   bench/compare.sh [BUILD_DIR]      (default build-bench; configured and built here)
#   RUNS=7 bench/compare.sh           (default 5)
#   KERNELS="portable best" bench/compare.sh
#                                     the tool's lines once per KAROMETTO_KERNELS level
#                                     (default: best)
#   CLOCK=wall bench/compare.sh       compare wall times; the default compares processor
#                                     time (user + system), which other processes on a
#                                     busy machine do not inflate
#
# Inputs: 64 MiB of random bytes, 64 MiB of Shift-JIS-like text, 8 MiB of 88 9F pairs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
build="${1:-build-bench}"
runs="${RUNS:-5}"
levels="${KERNELS:-best}"

for tool in xxd hexdump tr bc /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "compare.sh needs $tool (scripts/install-deps.sh bench)"; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAROMETTO_BUILD_BENCH=ON \
        -DKAROMETTO_BUILD_VIEWER=OFF -DKAROMETTO_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target karometto-cli make_input one_shot cpu_time > /dev/null
cli="$build/bin/karometto-cli"
cpu_time=""
[ "${CLOCK:-cpu}" = wall ] || cpu_time="$build/bench/cpu_time"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_input" random 64 > "$work/random"
"$build/bench/make_input" sjis 64 > "$work/sjis"
"$build/bench/make_input" pairs 8 > "$work/pairs"
head -c $((8 << 20)) "$work/random" > "$work/random8"
head -c $((8 << 20)) "$work/sjis" > "$work/sjis8"

source bench/common.sh

same() { cmp -s "$1" "$2"; }
dump_round_trip() { "$cli" dump "$1" > "$work/out" && "$cli" undump "$work/out" | cmp -s - "$1"; }
xxd_round_trip() { xxd "$1" | xxd -r | cmp -s - "$1"; }
text_round_trip() { "$cli" text "$1" > "$work/out" && "$cli" untext "$work/out" | cmp -s - "$1"; }
xxdp_round_trip() { xxd -p "$1" | xxd -r -p | cmp -s - "$1"; }
# Dotted text keeps every byte or writes "." for it; tr keeps the printable bytes.
dots_only() {
  head -c $((4 << 20)) "$1" > "$work/head"
  "$2" > "$work/out" < "$work/head"
  [ "$(stat -c %s "$work/out")" = "$(stat -c %s "$work/head")" ] &&
    [ -z "$(cmp -l "$work/head" "$work/out" | awk '$3 != 56' | head -1)" ]
}
tr_dot() { tr -c '\040-\176' .; }
# like_one_shot FILTER FILE: the tool's streamed output is the library's whole-block one.
like_one_shot() { "$cli" "$1" "$2" | cmp -s - <("$build/bench/one_shot" "$1" "$2"); }
hexdump_lines() {
  [ "$("$cli" dump "$1" | wc -l)" -eq $(( $(hexdump -C "$1" | wc -l) - 1 )) ] && dump_round_trip "$1"
}

echo "karometto-cli side by side with other tools, $runs alternating runs each, median ratios"
echo "(\"speed\": the other tool's time / karometto-cli's time; above 1, karometto-cli is faster;"
echo " time: ${cpu_time:+processor time, user + system}${cpu_time:-wall time})"
for level in $levels; do
  export KAROMETTO_KERNELS="$level"
  echo "kernels $("$cli" --version | sed -n 's/^kernels: //p')"
  for input in random sjis; do
    f="$work/$input"
    line "dump vs xxd ($input, 64 MiB)" "$(ratio "$cli" dump "$f" -- xxd "$f")x" "goal >= 10" \
         "$(check "as one block, both round trip" eval 'like_one_shot dump "$f" && dump_round_trip "$f" && xxd_round_trip "$f"')"
    line "text vs xxd -p ($input, 64 MiB)" "$(ratio "$cli" text "$f" -- xxd -p "$f")x" "goal >= 5" \
         "$(check "as one block, both round trip" eval 'like_one_shot text "$f" && text_round_trip "$f" && xxdp_round_trip "$f"')"
    "$cli" dump "$f" > "$work/ours.dump"
    xxd "$f" > "$work/theirs.dump"
    line "undump vs xxd -r ($input, 64 MiB)" \
         "$(ratio "$cli" undump "$work/ours.dump" -- xxd -r "$work/theirs.dump")x" "goal >= 5" \
         "$(check "both give the input back" eval '"$cli" undump "$work/ours.dump" | same - "$f" && xxd -r "$work/theirs.dump" | same - "$f"')"
    line "undump --from xxd vs xxd -r ($input, 64 MiB, the same dump)" \
         "$(ratio "$cli" undump --from xxd "$work/theirs.dump" -- xxd -r "$work/theirs.dump")x" "goal >= 5" \
         "$(check "gives the input back" eval '"$cli" undump --from xxd "$work/theirs.dump" | same - "$f"')"
    line "dot vs tr -c ($input, 64 MiB)" \
         "$(ratio sh -c "'$cli' dot < '$f'" -- sh -c "tr -c '\\040-\\176' . < '$f'")x" "goal >= 1.5" \
         "$(check "as one block, tr only dots" eval 'like_one_shot dot "$f" && dots_only "$f" tr_dot')"
    line "plain vs tr -cd ($input, 64 MiB)" \
         "$(ratio sh -c "'$cli' plain < '$f'" -- sh -c "tr -cd '\\040-\\176' < '$f'")x" "goal >= 2" \
         "$(check "as one block" like_one_shot plain "$f")"
  done
done
unset KAROMETTO_KERNELS
f="$work/random"
line "dump vs hexdump -C (random, 64 MiB)" "$(runs=3 ratio "$cli" dump "$f" -- hexdump -C "$f")x" "goal >= 10" \
     "$(check "same line count, ours round trips" hexdump_lines "$f")"
# Here the ratio is the cost per byte of the adversarial block over that of the others.
line "plain: 88 9F / random bytes (8 MiB)" "$(ratio "$cli" plain "$work/random8" -- "$cli" plain "$work/pairs")x" "goal <= 2" \
     "$(check "88 9F is all text, kept whole" eval '"$cli" plain "$work/pairs" | same - "$work/pairs"')"
line "plain: 88 9F / Shift-JIS text (8 MiB)" "$(ratio "$cli" plain "$work/sjis8" -- "$cli" plain "$work/pairs")x" "goal <= 2" \
     "$(check "Shift-JIS text is all text, kept whole" eval '"$cli" plain "$work/sjis8" | same - "$work/sjis8"')"
base=$(/usr/bin/time -f %M "$cli" dump /dev/null 2>&1 > /dev/null | tail -1)
peak=$(/usr/bin/time -f %M "$cli" dump "$f" 2>&1 > /dev/null | tail -1)
line "peak memory of dump (random, 64 MiB)" "+$(( (peak - base) / 1024 )) MiB" "goal <= +32" \
     "over a base of $(( base / 1024 )) MiB (peak $(( peak / 1024 )) MiB)"
