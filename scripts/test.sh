#!/usr/bin/env bash
# Builds karometto with its tests and runs them all.
#   scripts/test.sh                 Release build in build/
#   BUILD_DIR=... CMAKE_ARGS=... scripts/test.sh   another folder or other options
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
