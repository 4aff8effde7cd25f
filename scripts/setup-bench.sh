#!/usr/bin/env bash
# Installs what benchmark comparisons and fuzzing need beyond scripts/setup.sh: clang with
# libFuzzer, libjpeg-turbo's tools and headers, and the libraries measured side by side
# (ImageMagick comes with the main setup; libvips and OpenCV here).
set -euo pipefail
PACKAGES=(
  clang libclang-rt-14-dev
  libjpeg-dev libjpeg-turbo-progs
  libvips-tools python3-opencv
  libopencv-dev libmagick++-6.q16-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
