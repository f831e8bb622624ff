#!/usr/bin/env bash
# Builds the viewer and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
viewer=build/bin/karometto
if [ ! -x "$viewer" ]; then
  echo "The viewer was not built (is KAROMETTO_BUILD_VIEWER off?)."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The viewer is built, but there is no display here to show it on."
  echo "Start it on a desktop, or on a virtual display with:"
  echo "  xvfb-run -a -s '-screen 0 1024x768x24' $viewer"
  exit 0
fi
exec "$viewer"
