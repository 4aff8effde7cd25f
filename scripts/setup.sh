#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quarzo needs.
# Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # Qt 6: widgets, printing, SQL with the SQLite driver, image-format plugins, translations
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-image-formats-plugins
  qt6-translations-l10n libgl-dev
  # scanner (SANE with its test backend)
  libsane-dev sane-utils libsane1
  # tests that need a real display, and screenshots
  xvfb xauth imagemagick
  # benchmarks and tests
  libbenchmark-dev googletest sqlite3
  # patient archive: the SQLite library, zstd for the stored pictures
  libsqlite3-dev libzstd-dev
  # JPEG and PNG coding of the imaging engine (libjpeg-turbo, libpng, libspng)
  libjpeg-dev libpng-dev libspng-dev
  poppler-utils  # pdftoppm: the measurement tests rasterise the window's printout
  # fonts for the interface
  fonts-dejavu-core fonts-liberation fonts-comic-neue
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
