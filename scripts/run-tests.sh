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

# The copy of a generated library of 310,000 rows into the server, every row
# compared: about two minutes, so it runs once here, beyond ctest's per-test limit.
echo "== copy of a generated library into PostgreSQL"
(cd "$BUILD" && SHELVAR_COPY_AT_SIZE=1 SHELVAR_TEST_ENGINE=postgres QT_QPA_PLATFORM=offscreen \
  ./tests/test_db --gtest_filter='DatabaseCopy.ALargeLibraryArrivesWithEveryRowEqual')
