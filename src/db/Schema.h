#pragma once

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

inline constexpr int kCurrentVersion = 3;

struct Step {
    int version;
    std::function<void(Db&)> apply;
};

// The statements that create every table and index, in the engine's types.
QStringList createStatements(const Db& db);
// Creates all tables, the required rows and the version row in an empty database.
void create(Db& db);
// The recorded version, or 0 for a database that has no version row (made by
// another program; it is left exactly as it is).
int version(const Db& db);
// Applies the steps above the recorded version, in order. Returns how many ran.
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

} // namespace schema
} // namespace shelvar
