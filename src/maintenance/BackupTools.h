#pragma once

#include "db/Db.h"

#include <QString>
#include <QStringList>
#include <chrono>

struct sqlite3;

namespace shelvar::backuptools {

// The SQLite handle under the connection, or nullptr on the server.
sqlite3* sqliteHandle(const Db& db);
// Copies every page of from's main database over to's in one step of
// SQLite's backup API: one read transaction of from, one write transaction of
// to. Waits while another connection holds the lock, at most `patience`.
// Returns empty, or the engine's reason.
QString copyPages(sqlite3* from, sqlite3* to, std::chrono::milliseconds patience);
// True while a statement of the connection is part way through its rows
// (it holds a read transaction, and nothing can be copied into the database).
bool readsUnfinished(sqlite3* db);
// Empty when "pragma integrity_check" finds nothing wrong; else its findings.
QString integrityProblem(sqlite3* db);
// The first column of every row of a statement; error set when it failed.
QStringList column(sqlite3* db, const char* sql, QString* error = nullptr);

// What a file holds, told from its first bytes.
enum class FileKind { Missing, SqliteDatabase, ServerDump, ServerScript, Other };
// Never call it on the live database's files: see heldfiles.
FileKind kindOf(const QString& path);

// One run of a PostgreSQL client program.
struct PgRun {
    bool ok = false;
    QString output;  // standard output, unless discarded
    QString problem; // what went wrong, for the operator
};
// With a server, the connection options go after the arguments.
PgRun runPg(const QString& program, const QStringList& arguments, const DbLocation* server = nullptr,
            bool discardOutput = false);
// The program on this machine (pg_dump, pg_restore), or empty.
QString findPgProgram(const QString& name);
// Empty when pg_restore reads the whole custom-format dump (its list of
// contents and every data block) and it holds the tables of a library; else why not.
QString dumpProblem(const QString& pgRestore, const QString& dump);

// The schema version recorded in a dump (its shelvar_schema row), or 0.
int dumpVersion(const QString& pgRestore, const QString& dump);

// Moves a finished file onto its name, replacing a file of that name; empty or why not.
QString moveInto(const QString& from, const QString& to);

} // namespace shelvar::backuptools
