#pragma once

#include <QString>

namespace shelvar {
class Db;
}

namespace shelvar::bench {

struct Sizes {
    int books = 0;
    int readers = 0;
    int loans = 0;
};

// Fills a database made by schema::create with generated books, readers and
// loans (deterministic: the same sizes give the same rows).
void generate(Db& db, const Sizes& sizes);

// A generated SQLite database of these sizes, made once and kept under
// $SHELVAR_BENCH_DIR (default /tmp/shelvar-bench) for later runs.
QString cachedDatabase(const Sizes& sizes);

} // namespace shelvar::bench
