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
  # the window manager the end-to-end tests run the program under
  openbox
  # the Italian locale the program is tested in
  locales
  # ImageMagick's extra coders: the tests read our metafiles back with its WMF reader
  libmagickcore-6.q16-6-extra
  # benchmarks and tests
  libbenchmark-dev googletest sqlite3
  # patient archive: the SQLite library, zstd for the stored pictures
  libsqlite3-dev libzstd-dev
  # patient archive on a PostgreSQL server: the client library, and a server for the tests
  libpq-dev postgresql-15 postgresql-contrib
  # the server tests make their own TLS certificates
  openssl
  # JPEG and PNG coding of the imaging engine (libjpeg-turbo, libpng, libspng)
  libjpeg-dev libpng-dev libspng-dev
  poppler-utils  # pdftoppm: the measurement tests rasterise the window's printout
  # fonts for the interface
  fonts-dejavu-core fonts-liberation fonts-comic-neue
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The end-to-end tests run the program in Italian, as a practice does.
if ! locale -a 2>/dev/null | grep -qix 'it_IT\.utf-\?8'; then
  $SUDO sed -i 's/^# *\(it_IT\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
