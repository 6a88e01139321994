#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program.
# Idempotent: does nothing (and needs no network) when all are present.
#   --reference   also install the tools that regenerate the committed
#                 reference tables under tests/data (not needed to test)
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libwxgtk3.2-dev libcurl4-openssl-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev libgeographiclib-dev libglib2.0-dev libx11-dev
  # tests and benchmarks
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth imagemagick locales xdotool xclip x11-utils python3
  # the busy-machine run (tools/busy-test.sh)
  stress-ng
  # the window manager the GUI scripts also run under (PBF_GUI_WM=openbox)
  openbox
  fonts-liberation fonts-dejavu-core
  # fuzzing and sanitizer runs
  clang libclang-rt-14-dev
  # the world image the program ships is derived from this at build time
  xplanet-images
  # reference tool used by the geodesy table scripts
  geographiclib-tools
)
if [[ "${1:-}" == "--reference" ]]; then
  packages+=(proj-bin python3-sgp4 gdal-bin python3-contourpy python3-numpy libxml2-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
