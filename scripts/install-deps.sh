#!/usr/bin/env bash
# Installs the Debian 12 packages that karometto needs and that are missing, by group:
#
#   scripts/install-deps.sh [GROUP...]     (default: base)
#     base    building, testing and running the viewer (scripts/test.sh, scripts/run.sh)
#     bench   the benchmarks in bench/: Google Benchmark and the tools compared with
#     fuzz    the libFuzzer targets in fuzz/: clang and its fuzzing runtime
#
# As root it runs apt-get itself; otherwise it prints the command to run with sudo.
set -euo pipefail

base=(
  cmake ninja-build g++ pkg-config            # build
  libgtest-dev libgmock-dev                   # tests
  qt6-base-dev qt6-svg-dev                    # viewer window, BMP/ICO readers, SVG
  qt6-image-formats-plugins                   # WebP (and other) readers for the preview
  qt6-translations-l10n                       # Qt's own texts in Japanese (qtbase_ja)
  libjpeg62-turbo-dev                         # JPEG preview
  libwmf-dev fonts-urw-base35                 # WMF preview (libwmf needs the URW fonts)
  libemf2svg-dev                              # EMF preview (helper program)
  fonts-ipafont-gothic                        # the window's Japanese fonts
  xvfb xauth                                  # a display for machines without one
  desktop-file-utils                          # the install test validates the desktop entry
  help2man                                    # the manual page of karometto-cli
  strace                                      # the power-cut test stops programs at a call
)
bench=(
  libbenchmark-dev                            # Google Benchmark
  xxd bsdextrautils bc time                   # compared with (xxd, hexdump), figures, peaks
  strace                                      # bytes that a close writes (journal.sh)
)
fuzz=(
  clang libclang-rt-14-dev llvm-14            # libFuzzer and the sanitizers for clang
)

packages=()
for group in "${@:-base}"; do
  case "$group" in
    base) packages+=("${base[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *) echo "install-deps.sh: unknown group \"$group\" (base, bench or fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
