#!/usr/bin/env bash
# Runs every benchmark program under bench/ and prints its figures. The
# server-side figures run against the same throw-away PostgreSQL server as the
# tests, unless SHELVAR_PG_HOST names another.
set -euo pipefail
BUILD=${1:-build}
if [ -z "${SHELVAR_PG_HOST:-}" ]; then
  pgenv=$(bash "$(dirname "$0")/pg-test-server.sh")
  export $pgenv
fi
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
