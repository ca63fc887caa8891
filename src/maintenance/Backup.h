#pragma once

#include "db/Db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace shelvar {

// A copy of the whole database into a chosen folder while the program stays
// connected: the embedded file through SQLite's online backup API (a
// consistent snapshot even while other workstations write), the server
// through pg_dump in its custom format. Every copy is read back whole before
// it counts: SQLite's integrity check on the copy, pg_restore on the dump.
class Backup {
public:
    struct Result {
        bool ok = false;
        QString path;    // the file written (or that was to be written)
        QString problem; // why it failed, for the operator
    };

    explicit Backup(const Db& db) : db_(db) {}

    // "yyyyMMdd hhmmss备份" and the extension of the kind: ".db" for the
    // embedded file, ".dump" for a server dump.
    static QString fileName(DbEngine kind, const QDateTime& now);
    // The backup files of the folder by name only: nothing here opens a file,
    // so the folder of the live database can be listed safely. The server's
    // list holds the ".sql" text dumps of earlier versions too.
    static QStringList filesIn(const QString& folder, DbEngine kind);
    // The pg_dump and pg_restore programs on this machine, or empty.
    static QString findPgDump();
    static QString findPgRestore();

    // The programs the server backup runs; empty when none is installed.
    void setPgDump(const QString& program) { pgDump_ = program; }
    void setPgRestore(const QString& program) { pgRestore_ = program; }
    QString pgDump() const { return pgDump_; }

    // Writes the copy into folder; a file of the same name is replaced only
    // once the new copy is complete and checked.
    Result run(const QString& folder, const QDateTime& now) const;
    // Writes a copy to exactly this path, checked unless told otherwise (the
    // copy kept of a database about to be replaced is what it held, damaged or not).
    enum class Check { ReadBack, None };
    Result writeTo(const QString& target, Check check = Check::ReadBack) const;

private:
    // Each writes partial and returns why it failed or what the check found.
    QString copySqlite(const QString& partial, Check check) const;
    QString dumpServer(const QString& partial, Check check) const;

    const Db& db_;
    QString pgDump_ = findPgDump();
    QString pgRestore_ = findPgRestore();
};

} // namespace shelvar
