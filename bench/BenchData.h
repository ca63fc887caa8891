#pragma once

#include "db/Db.h"

#include <QString>
#include <optional>

namespace shelvar {
class Db;
}

namespace shelvar::bench {

struct Sizes {
    int books = 0;
    int readers = 0;
    int loans = 0;
    int photoBytes = 0; // each reader's photograph; 0 for none
    int periodicals = 0; // issues in 期刊
};

// Fills a database made by schema::create with generated books, readers and
// loans (deterministic: the same sizes give the same rows).
void generate(Db& db, const Sizes& sizes);

// A generated SQLite database of these sizes, made once and kept under
// $SHELVAR_BENCH_DIR (default /tmp/shelvar-bench) for later runs.
QString cachedDatabase(const Sizes& sizes);

// The same rows in a PostgreSQL database on the server named by
// SHELVAR_PG_HOST (SHELVAR_PG_PORT, SHELVAR_PG_USER, SHELVAR_PG_PASSWORD),
// made once and kept there; nullopt when no server is configured.
std::optional<DbLocation> cachedPostgres(const Sizes& sizes);

// One connection per engine (0 SQLite, 1 PostgreSQL) to the generated
// database of these sizes, opened on first use and kept to the end of the
// process (connections closed after the application object is gone would
// crash on the way out); nullptr for PostgreSQL when no server is configured.
Db* sharedDatabase(int engine, const Sizes& sizes);

} // namespace shelvar::bench

// Opens `db` for the benchmark's engine argument, or skips the benchmark
// when that engine has no server.
#define SHELVAR_BENCH_DB(state, sizes)                                        \
    Db* db = ::shelvar::bench::sharedDatabase(int((state).range(0)), sizes); \
    if (!db) {                                                              \
        (state).SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");  \
        return;                                                             \
    }
