#pragma once

#include "db/Db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace shelvar {

// A copy of the whole database into a chosen folder while the program stays
// connected: the embedded file through SQLite's online backup API (a
// consistent snapshot even while other workstations write), the server
// through pg_dump.
class Backup {
public:
    struct Result {
        bool ok = false;
        QString path;    // the file written (or that was to be written)
        QString problem; // why it failed, for the operator
    };

    explicit Backup(const Db& db) : db_(db) {}

    // "yyyyMMdd hhmmss备份" and the extension of the kind: ".db" for the
    // embedded file, ".sql" for a server dump.
    static QString fileName(DbEngine kind, const QDateTime& now);
    // The backup files of the folder by name only: nothing here opens a file,
    // so the folder of the live database can be listed safely.
    static QStringList filesIn(const QString& folder, DbEngine kind);
    // The pg_dump program on this machine, or empty.
    static QString findPgDump();

    // The program the server backup runs; empty when none is installed.
    void setPgDump(const QString& program) { pgDump_ = program; }
    QString pgDump() const { return pgDump_; }
    bool canBackUp() const { return db_.kind() == DbEngine::Sqlite || !pgDump_.isEmpty(); }

    // Writes the copy into folder; a file of the same name is replaced only
    // once the new copy is complete.
    Result run(const QString& folder, const QDateTime& now) const;

private:
    Result copySqlite(const QString& target) const;
    Result dumpServer(const QString& target) const;

    const Db& db_;
    QString pgDump_ = findPgDump();
};

} // namespace shelvar
