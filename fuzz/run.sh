#!/usr/bin/env bash
# fuzz/run.sh SECONDS [TARGET...]: builds the fuzz targets with clang in their own folder
# ($KAROMETTO_FUZZ_BUILD, default build-fuzz/), makes the starting corpus and runs each target
# (or the TARGETs named) for SECONDS seconds, one after the other. Prints one line per
# target, then "N passed, M failed", and exits non-zero when a target failed.
#
# In the build folder: fuzz-seeds/<target>/ the seeds, fuzz-corpus/<target>/ what the
# fuzzer found worth keeping, fuzz-findings/<target>-crash-<hash> (or timeout-, oom-,
# leak-) the failing inputs and fuzz-logs/<target>.log each run's output (and those of the
# configure, build and corpus steps). Reproduce a finding with
#   build-fuzz/fuzz/fuzz_<target> build-fuzz/fuzz-findings/<target>-crash-<hash>
set -uo pipefail
if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" fuzz || exit 1
build="${KAROMETTO_FUZZ_BUILD:-$root/build-fuzz}"
export KAROMETTO_FUZZ_BUILD="$build"

mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs" "$build/fuzz-runtime"
chmod 700 "$build/fuzz-runtime"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$build/fuzz-runtime}"

# Quiet unless it fails: then the end of its log says why.
step() {
  local log="$build/fuzz-logs/$1.log"
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz/run.sh: $* failed; see $log" >&2
    exit 1
  fi
}
step configure cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAROMETTO_BUILD_FUZZ=ON -DKAROMETTO_SANITIZE=ON \
     -DKAROMETTO_BUILD_TESTS=OFF
step build cmake --build "$build" -j 2
step corpus "$root/fuzz/make-corpus.sh" "$build/fuzz-seeds"

# The symbolizer gives the stacks names and lines.
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" ]] && command -v llvm-symbolizer-14 >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14)"
fi

passed=0
failed=0
while read -r name exe dict; do
  if [[ $# -gt 0 && " $* " != *" $name "* ]]; then continue; fi
  corpus="$build/fuzz-corpus/$name"
  seeds="$build/fuzz-seeds/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$seeds"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/fuzz-findings/$name-")
  [[ "$dict" != "-" ]] && args+=(-dict="$dict")
  "$exe" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1
  status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [[ -z "$runs" ]]; then runs="$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')"; fi
  if [[ $status -eq 0 ]]; then
    echo "$name: ${runs:-0} runs, ok"
    passed=$((passed + 1))
  else
    finding="$(sed -n 's/.*Test unit written to .*\/[^/]*-\(\(crash\|timeout\|oom\|leak\|slow-unit\)-[0-9a-f]*\)$/\1/p' "$log" | tail -n 1)"
    echo "$name: ${runs:-0} runs, FAILED (${finding:-exit status $status, see $log})"
    # The sanitizer's report, so that a finding on a machine since gone can still be read.
    report="$(sed -n '/fuzz check failed\|^==[0-9]*== *ERROR\|runtime error/,$p' "$log" | head -n 80)"
    if [[ -z "$report" ]]; then report="$(tail -n 30 "$log")"; fi
    echo "$report"
    if [[ -n "$finding" && -f "$build/fuzz-findings/$name-$finding" ]]; then
      echo "the input's first 512 bytes:"
      od -A d -t x1 -v -N 512 "$build/fuzz-findings/$name-$finding"
    fi
    failed=$((failed + 1))
  fi
done <"$build/fuzz/targets.txt"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
