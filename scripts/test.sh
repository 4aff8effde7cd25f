#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite; then builds the same suite with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/) and runs it again, so that a
# leak, a use after free or undefined behaviour anywhere, also at exit, fails the run.
#   QUARZO_SANITIZERS=0 scripts/test.sh     skips the second run (a quick local check)
# Arguments go to ctest (e.g. -R workspace).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
# The archive tests also run against a throwaway PostgreSQL server.
(cd build && ../scripts/with-postgres.sh ctest --output-on-failure --parallel "$(nproc)" "$@")

if [ "${QUARZO_SANITIZERS:-1}" != 0 ]; then
  scripts/test-sanitized.sh "$@"
fi
