#pragma once

#include "db/Db.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace shelvar {

class Db;

// The database shape: creation of a new database with its required rows, and
// numbered upgrade steps applied at start, each in its own transaction, the
// version kept in the one row of shelvar_schema.
namespace schema {

inline constexpr int kCurrentVersion = 8;

struct Step {
    int version;
    std::function<void(Db&)> apply;
};

// The statements that create every table and index, in the engine's types.
QStringList createStatements(const Db& db);
// Creates all tables, the required rows and the version row in an empty database.
void create(Db& db);
// Creates a new SQLite database file with create()'s shape at path. The
// database is built in a temporary file beside it and renamed into place
// only when complete, so a creation that is killed half-way never leaves an
// empty or half-made file under the real name. A zero-byte file at path (left
// by a crash of an older program) is replaced; any other existing file is
// refused. Throws DbError.
void createFile(const QString& path, const std::function<void(Db&)>& beforeRename = {});

// The recorded version, or 0 for a database that has no version row (made by
// another program; it is left exactly as it is).
int version(const Db& db);
// An upgrade that cannot run: a step that failed (its own transaction rolled
// back) or a database newer than this program. The message is for the operator.
class SchemaError : public DbError {
public:
    using DbError::DbError;
};

// Applies the steps above the recorded version, in order. Returns how many ran
// here. Each step runs in its own transaction that first takes the version row
// for writing and reads the version again, so when several workstations start
// the same upgrade at once each step runs exactly once. Throws SchemaError
// when a step fails or the database is newer than the steps known here.
int migrate(Db& db, const std::vector<Step>& steps);
int migrate(Db& db);
const std::vector<Step>& steps();

// Text columns whose contains-searches a trigram index serves: on the
// embedded engine an FTS5 trigram table <table>_fts over them, kept in step
// by triggers; on the server a pg_trgm GIN index on each.
struct TextIndex {
    QString table;
    QString key; // the table's key column
    QStringList columns;
};
const std::vector<TextIndex>& textIndexes();
// Creates the trigram indexes (inside the caller's transaction). On a server
// that cannot load pg_trgm the searches stay correct, without the indexes.
void createTextIndexes(Db& db);
// For a transaction that inserts rows by the hundred (an import batch): the
// trigram indexes take the rows inserted after hold together at release, in
// one statement each, and stay exact for other connections. Both run inside
// the caller's transaction; release before it commits.
void holdTextIndexes(Db& db);
void releaseTextIndexes(Db& db);

} // namespace schema
} // namespace shelvar
