#!/usr/bin/env bash
# Measures karometto-cli on a 512 MiB data file beside the tools it is held against, in one
# run: each pair of commands runs alternately RUNS times and the line gives the median of
# the per-run ratios; peak memory comes from /usr/bin/time. Every line also checks what
# the commands wrote.
#
#   bench/datafile.sh [BUILD_DIR]      (default build-bench; configured and built here)
#   RUNS=7 bench/datafile.sh           (default 5)
#
# The data file: a block of 256 MiB of random bytes (added whole), then 256 MiB of
# Shift-JIS-like text imported in blocks of 256 KiB (1024 blocks).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
build="${1:-build-bench}"
runs="${RUNS:-5}"

for tool in grep head bc /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "datafile.sh needs $tool (scripts/install-deps.sh bench)"; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAROMETTO_BUILD_BENCH=ON \
        -DKAROMETTO_BUILD_VIEWER=OFF -DKAROMETTO_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target karometto-cli make_input > /dev/null
cli="$build/bin/karometto-cli"
source bench/common.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_input" random 256 > "$work/random"
"$build/bench/make_input" sjis 256 > "$work/sjis"
big="$work/big.dat"
mib=$((1 << 20))

echo "karometto-cli on a 512 MiB data file, $runs alternating runs each, median ratios"
echo "(\"time\": karometto-cli's time / the other command's time; below 1, karometto-cli is faster)"

# Making the file: the peak memory of add and import, each of N = 256 MiB.
add_peak=$(peak_mib "$cli" add --comment random "$big" "$work/random")
import_peak=$(peak_mib "$cli" import --chunk 262144 "$big" "$work/sjis")
# (here the pipe's reader is the one measured)
piped_peak=$(file=$(mktemp); cat "$work/random" | /usr/bin/time -f %M -o "$file" "$cli" add "$work/piped.dat" > /dev/null;
             echo $(( $(tail -1 "$file") / 1024 )); rm -f "$file")
line "peak memory of add, N = 256 MiB" "$add_peak MiB" "<= 2N + 32" \
     "$(check "the block is the file" eval '"$cli" cat "$big" 0 | cmp -s - "$work/random"')"
line "peak memory of add from a pipe, N = 256 MiB" "$piped_peak MiB" "<= 2N + 32" \
     "$(check "the block is the input" eval '"$cli" cat "$work/piped.dat" 0 | cmp -s - "$work/random"')"
line "peak memory of import, N = 256 MiB" "$import_peak MiB" "<= 2N + 32" \
     "$(check "1024 blocks more, of the input's size and bytes" eval '[ "$("$cli" ls "$big" | awk "NR > 1 { n++; s += \$2 } END { print n, s }")" = "1024 $((256 * mib))" ] && "$cli" cat "$big" 1 | cmp -s -n 262144 - "$work/sjis"')"
extra=$(( 64 * mib ))
head -c $extra "$work/sjis" > "$work/extra"
cp "$big" "$work/edited.dat"
edit_peak=$(peak_mib "$cli" add --at 1 "$work/edited.dat" "$work/extra")
line "peak memory of add to the 512 MiB file, N = 64 MiB" "$edit_peak MiB" "<= 2N + 32" \
     "$(check "the file grew by the block" eval '[ $(stat -c %s "$work/edited.dat") = $(( $(stat -c %s "$big") + extra + 8 )) ]')"
rm -f "$work/edited.dat" "$work/piped.dat"

# Reading the frame of the file and the start of a view take little beside starting the
# process, which on a loaded machine may cost more than a tenth of cat's time: each line
# gives the ratio of the times as they are and of the times above the same commands
# started on nothing (cat /dev/null, karometto-cli --version).
read -r raw net <<< "$(net_ratio "cat /dev/null > /dev/null" "cat '$big' > /dev/null" \
                                "'$cli' --version > /dev/null" "'$cli' ls '$big' > /dev/null")"
line "ls / cat of the file" "$raw" "< 0.05" "above the start: $net, peak $(peak_mib "$cli" ls "$big") MiB (goal < 32)"
for view in "dump 0" "text -1" "binary 1025"; do
  set -- $view
  read -r raw net <<< "$(net_ratio "cat /dev/null > /dev/null" "cat '$big' > /dev/null" \
                                  "'$cli' --version | head -c 4096 > /dev/null" \
                                  "'$cli' view --mode $1 '$big' $2 | head -c 4096 > /dev/null")"
  line "view --mode $1 FILE $2 | head -c 4096 / cat" "$raw" "< 0.05" \
       "above the start: $net, peak $(pipe_peak_mib "'$cli' view --mode $1 '$big' $2" "head -c 4096") MiB (goal < 32)"
done
read -r raw net <<< "$(net_ratio "cat /dev/null > /dev/null" "cat '$big' > /dev/null" "true" "'$cli' --version > /dev/null")"
line "(karometto-cli --version / cat of the file)" "$raw" "" "the start of the process alone"
"$cli" dump "$work/random" | head -c -2 > "$work/dump"
line "view --mode dump of the 256 MiB block / dump" \
     "$(ratio "$cli" dump "$work/random" -- "$cli" view --mode dump "$big" 0)x" "<= 1.3" \
     "$(check "the view is the dump without its last line break" eval '"$cli" view --mode dump "$big" 0 | cmp -s - "$work/dump"'), peak $(peak_mib "$cli" view --mode dump "$big" 0) MiB"
rm -f "$work/dump"

# find against grep -c -F (grep in the C locale, its fastest) for the same bytes. Both
# write their count to a file: grep stops at the first match when it writes to /dev/null.
png=$(printf '\x89PNG')
kanji=$(printf '\x8A\xBF\x8E\x9A')
for pattern in "~89504E47~:$png:a PNG signature" "漢字:$kanji:Japanese text" "block:block:a frequent word" \
               "Qz#:Qz#:a rare word"; do
  IFS=: read -r ours theirs what <<< "$pattern"
  line "find --count / grep -c -F ($what)" \
       "$(ratio sh -c "LC_ALL=C grep -c -F '$theirs' '$big' > '$work/count'" -- \
                sh -c "LC_ALL=C.UTF-8 '$cli' find --count '$big' '$ours' > '$work/count'")x" \
       "<= 1.5" \
       "$(LC_ALL=C.UTF-8 "$cli" find --count "$big" "$ours") matches, grep: $(LC_ALL=C grep -c -F "$theirs" "$big" || true) lines"
done
# Block by block (as find searches), grep -o finds what find finds in text without a
# character that ends in the first byte of the word.
head -c $((8 * mib)) "$work/sjis" > "$work/sjis8"
"$cli" import --chunk 262144 "$work/small.dat" "$work/sjis8"
per_block() {
  local i total=0
  for ((i = 0; i < 32; i++)); do
    total=$((total + $("$cli" cat "$work/small.dat" $i | LC_ALL=C grep -o -a -F block | wc -l)))
  done
  echo $total
}
line "find of a frequent word, block by block" "" "" \
     "$(check "as many matches as grep -o finds in each block" eval '[ "$(per_block)" = "$("$cli" find --count "$work/small.dat" block)" ]')"
