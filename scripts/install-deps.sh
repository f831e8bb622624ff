#!/usr/bin/env bash
# Installs the Debian 12 packages that karometto needs and that are missing.
# As root it runs apt-get itself; otherwise it prints the command to run with sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # build
  libgtest-dev libgmock-dev                   # tests
  libbenchmark-dev                            # benchmarks
  qt6-base-dev qt6-svg-dev                    # viewer window, BMP/ICO readers, SVG
  qt6-translations-l10n                       # Qt's own texts in Japanese (qtbase_ja)
  libjpeg62-turbo-dev                         # JPEG preview
  libwmf-dev fonts-urw-base35                 # WMF preview (libwmf needs the URW fonts)
  libemf2svg-dev                              # EMF preview (helper program)
  fonts-ipafont-gothic                        # the window's Japanese fonts
  xvfb xauth                                  # a display for machines without one
  desktop-file-utils                          # the install test validates the desktop entry
  xxd bsdextrautils bc time                    # comparisons in bench/ (xxd, hexdump)
  help2man                                    # the manual page of karometto-cli
  clang libclang-rt-14-dev llvm-14            # fuzzing with libFuzzer (fuzz/run.sh)
)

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
