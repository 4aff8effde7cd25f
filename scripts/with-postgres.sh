#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server: a fresh cluster in a temporary folder,
# reached through a socket in that folder only (no TCP port), stopped and removed at the end.
# The command finds it through the environment:
#   QUARZO_TEST_POSTGRES       connection string of the server's maintenance database
#   QUARZO_TEST_PG_CTL         a command that runs pg_ctl on the cluster (stop / start)
#   QUARZO_REQUIRE_POSTGRES=1  the server tests must run (they fail instead of skipping)
# As root the server runs as the unprivileged user quarzo-pg (created when missing).
#   scripts/with-postgres.sh ctest --test-dir build -R records
# With QUARZO_PG_DURABLE=1 the server keeps its default durability (fsync, synchronous commit),
# as benchmarks need.
set -euo pipefail

if [ -n "${QUARZO_TEST_POSTGRES:-}" ]; then
  exec "$@"  # a server is given already
fi

PGBIN="${PGBIN:-/usr/lib/postgresql/15/bin}"
dir="$(mktemp -d "${TMPDIR:-/tmp}/quarzo-pg.XXXXXX")"
chmod 755 "$dir"
if [ "$(id -u)" -eq 0 ]; then
  owner=quarzo-pg
  id "$owner" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
  chown "$owner" "$dir"
  as_owner=(runuser -u "$owner" --)
else
  as_owner=()
fi

cat >"$dir/pg_ctl" <<CTL
#!/usr/bin/env bash
exec ${as_owner[*]} "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" "\$@"
CTL
chmod 755 "$dir/pg_ctl"

stop_server() {
  "$dir/pg_ctl" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop_server EXIT

"${as_owner[@]}" "$PGBIN/initdb" -D "$dir/data" -U quarzo --auth=trust -E UTF8 \
  --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 200
CONF
# Tests need no durability; benchmarks (QUARZO_PG_DURABLE=1) measure the server's defaults.
if [ "${QUARZO_PG_DURABLE:-0}" != 1 ]; then
  printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' >>"$dir/data/postgresql.conf"
fi
"$dir/pg_ctl" -w start >/dev/null || { cat "$dir/server.log"; exit 1; }

export QUARZO_TEST_POSTGRES="host=$dir port=5432 dbname=postgres user=quarzo"
export QUARZO_TEST_PG_CTL="$dir/pg_ctl"
export QUARZO_REQUIRE_POSTGRES=1
"$@"
