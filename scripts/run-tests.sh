#!/usr/bin/env bash
# Runs every test: once on the embedded database, then once more on a
# PostgreSQL server that this script starts. Any failure fails the run.
set -euo pipefail
BUILD=${1:-build}
JOBS=${JOBS:-$(nproc)}

# The server-mode tests (and the whole second pass) need the test server.
pgenv=$(bash "$(dirname "$0")/pg-test-server.sh")
export $pgenv

echo "== tests on SQLite"
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")

echo "== tests on PostgreSQL"
(cd "$BUILD" && SHELVAR_TEST_ENGINE=postgres QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
