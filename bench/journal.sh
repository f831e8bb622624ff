#!/usr/bin/env bash
# Measures the data file's costs that a window's session and the tool meet, in one run:
#
#   - the peak memory of inserting a 1 GiB file into a data file as the window does (read
#     straight into the list; the journal of 1 GiB then folded into the file by a save);
#   - the bytes that an open and close without an edit write (none);
#   - karometto-cli ls of a data file whose journal holds one insert of 2 GiB, and one of
#     15 million small inserts: peak memory, and time beside cat of the journal;
#   - writers at once for a while, half of them through a symbolic link to the file: adds
#     that reported success, blocks in the file at the end, adds refused.
#
#   bench/journal.sh [BUILD_DIR]      (default build-bench; configured and built here)
#   WRITERS=20 SECONDS_OF_WRITING=60 bench/journal.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
build="${1:-build-bench}"
runs="${RUNS:-3}"
writers="${WRITERS:-20}"
writing="${SECONDS_OF_WRITING:-60}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAROMETTO_BUILD_BENCH=ON \
        -DKAROMETTO_BUILD_VIEWER=OFF -DKAROMETTO_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target karometto-cli make_input datafile_tool > /dev/null
cli="$build/bin/karometto-cli"
tool="$build/bench/datafile_tool"
source bench/common.sh
for t in strace bc /usr/bin/time; do
  command -v "$t" > /dev/null || { echo "journal.sh needs $t"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mib=$((1 << 20))

echo "The data file's journal and lock, $runs runs per ratio (median)"

# A window's insert of a 1 GiB file.
"$build/bench/make_input" random 1024 > "$work/input"
"$tool" make "$work/insert.dat"
insert_peak=$(peak_mib "$tool" insert "$work/insert.dat" "$work/input")
line "peak memory of a window's insert of a 1 GiB file" "$insert_peak MiB" "< 1024 + 64" \
     "$(check "the block is the file" eval '"$cli" cat "$work/insert.dat" 0 | cmp -s - "$work/input"')"
rm -f "$work/input"

# What an open and a close without an edit write: the bytes of every write call.
strace -f -qq -o "$work/trace" -e trace=write,pwrite64,writev,pwritev,ftruncate,rename,unlink "$tool" open "$work/insert.dat"
written=$(awk '/^[0-9]+ +(write|pwrite64|writev|pwritev)\(/ { n += $NF } END { print n + 0 }' "$work/trace")
renamed=$(grep -c 'rename(' "$work/trace" || true)
line "bytes written by an open and close without an edit (1 GiB file)" "$written" "0" "renames: $renamed"
rm -f "$work/insert.dat"

# ls beside a journal left by a killed window.
big=$((2 * 1024 * mib - 4096))
"$tool" make "$work/big.dat"
"$tool" journal-big "$work/big.dat" "$big"
line "karometto-cli ls, journal of one insert of 2 GiB: peak memory" "$(peak_mib "$cli" ls "$work/big.dat") MiB" \
     "< 2048 + 64" "time / cat of the journal: $(ratio cat "$work/big.dat.journal" -- "$cli" ls "$work/big.dat")x"
rm -f "$work/big.dat" "$work/big.dat.journal"
"$tool" make "$work/many.dat"
"$tool" journal-many "$work/many.dat" 15000000
line "karometto-cli ls, journal of 15 million small inserts: peak memory" \
     "$(peak_mib "$cli" ls "$work/many.dat") MiB" "" \
     "journal $(( $(stat -c %s "$work/many.dat.journal") / mib )) MiB; time / cat of the journal: $(ratio cat "$work/many.dat.journal" -- "$cli" ls "$work/many.dat")x"
rm -f "$work/many.dat" "$work/many.dat.journal"

# Writers at once, half of them through a link.
"$tool" make "$work/Ormel.dat"
ln -s Ormel.dat "$work/link.dat"
end=$(( $(date +%s) + writing ))
for ((w = 0; w < writers; w++)); do
  (
    name=$([ $((w % 2)) = 1 ] && echo link.dat || echo Ormel.dat)
    while [ "$(date +%s)" -lt "$end" ]; do
      if printf 'w%d' "$w" | "$cli" add -c "$w" "$work/$name" > /dev/null 2>> "$work/refused.$w"; then
        echo ok >> "$work/done.$w"
      fi
    done
  ) &
done
wait
done_adds=$(cat "$work"/done.* 2> /dev/null | wc -l)
refused=$(cat "$work"/refused.* 2> /dev/null | grep -c . || true)
blocks=$(( $("$cli" ls "$work/Ormel.dat" | wc -l) - 2 ))
line "$writers writers for $writing s, half through a link: adds done / blocks added" "$done_adds / $blocks" "equal" \
     "refused: $refused$(test -f "$work/link.dat.journal" && echo "; a journal of the link's own name")"
