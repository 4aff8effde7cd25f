#!/usr/bin/env bash
# Sets up, builds and starts Quarzo. The application folder is build/bin; an empty patient
# archive is created there the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
APP_DIR=build/bin
if [ ! -e "$APP_DIR/Quarzo.mdb" ] && [ -x "$APP_DIR/quarzo-archive" ]; then
  "$APP_DIR/quarzo-archive" create "$APP_DIR/Quarzo.mdb"
fi
exec "$APP_DIR/quarzo" "$@"
