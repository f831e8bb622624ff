#!/usr/bin/env bash
# fuzz/make-corpus.sh FOLDER: writes a small seed corpus per fuzz target into FOLDER/<target>/.
# The seeds are made by karometto-fuzz-corpus (fuzz/MakeCorpus.cpp) of the fuzz build in
# $KAROMETTO_FUZZ_BUILD (default build-fuzz/), which is configured and built when needed.
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KAROMETTO_FUZZ_BUILD:-$root/build-fuzz}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAROMETTO_BUILD_FUZZ=ON -DKAROMETTO_SANITIZE=ON \
        -DKAROMETTO_BUILD_TESTS=OFF
fi
cmake --build "$build" --target karometto-fuzz-corpus -j 2
mkdir -p "$1"
QT_QPA_PLATFORM=offscreen "$build/fuzz/karometto-fuzz-corpus" "$1"
