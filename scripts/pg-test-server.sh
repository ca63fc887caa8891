#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server for the server-mode tests on a local
# port, owned by the postgres user, and prints the environment that the tests
# read. Idempotent: an already running test server is reused.
set -euo pipefail
PGPORT=${SHELVAR_PG_PORT:-55432}
DATA=${SHELVAR_PG_DATA:-/tmp/shelvar-pg-data}
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/bash -c "$*"; else bash -c "$*"; fi; }

if ! as_pg "$bindir/pg_isready -q -h 127.0.0.1 -p $PGPORT"; then
  if [ ! -f "$DATA/PG_VERSION" ]; then
    mkdir -p "$DATA"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$DATA"
    as_pg "$bindir/initdb -D $DATA -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null"
  fi
  as_pg "$bindir/pg_ctl -D $DATA -l $DATA/server.log -w -o '-p $PGPORT -k /tmp -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off' start >/dev/null"
fi
echo "SHELVAR_PG_HOST=127.0.0.1"
echo "SHELVAR_PG_PORT=$PGPORT"
echo "SHELVAR_PG_USER=postgres"
