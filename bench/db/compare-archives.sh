#!/usr/bin/env bash
# The archive benchmarks side by side: a server archive of 1,000,000 records and a file archive
# of 100,000 (small pictures), plus `copy` of 100,000 records without pictures from a file to a
# server. Run it through a throwaway server that keeps the default durability:
#   QUARZO_PG_DURABLE=1 scripts/with-postgres.sh bench/db/compare-archives.sh
# Needs a Release build with -DQUARZO_BUILD_BENCH=ON in build-bench (bench_db, bench_db_archive)
# and build/bin/quarzo-archive.
set -euo pipefail
cd "$(dirname "$0")/../.."
base="${QUARZO_TEST_POSTGRES:?run through scripts/with-postgres.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
database() { psql -q "$base" -c "CREATE DATABASE $1" >&2; echo "${base/dbname=postgres/dbname=$1}"; }
bench() {
  QUARZO_BENCH_ARCHIVE="$1" build-bench/bin/bench_db --benchmark_min_time=0.2 \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 | grep median
}

small="$(database small)"
copied="$(database copied)"
bench/db/make-server-archive.sh "$small" 100000 >/dev/null
build/bin/quarzo-archive copy "$small" "$work/q100k.mdb" >/dev/null
echo "== copy of 100,000 records without pictures, file -> server"
/usr/bin/time -f "%e s wall" build/bin/quarzo-archive copy "$work/q100k.mdb" "$copied" >/dev/null

large="$(database large)"
bench/db/make-server-archive.sh "$large" 1000000 >/dev/null
echo "== server, 1,000,000 records"
bench "$large"

build-bench/bin/bench_db_archive "$work/file/Quarzo.mdb" --small-pictures >/dev/null
echo "== file, 100,000 records (160 x 160 pictures)"
bench "$work/file/Quarzo.mdb"
