#pragma once

#include "db/Db.h"

#include <QDateTime>
#include <QString>

namespace shelvar {

// Puts a chosen backup in place of the database the program is connected to.
// The backup is checked first (the engine's kind, read whole, a library
// database of a version this program can upgrade); the current database is
// kept as a checked copy; then the backup replaces it through the program's
// own connection, so that every workstation sees the restored content at
// once, and an older backup is upgraded. A refusal changes nothing.
class Restore {
public:
    struct Result {
        bool ok = false;
        QString kept;     // where the replaced database was kept
        QString problem;  // why nothing (or not all) was done, for the operator
        int upgradeSteps = 0;
    };

    explicit Restore(Db& db);

    // Why file cannot be restored, or empty. Changes nothing.
    QString problemWith(const QString& file) const;
    Result run(const QString& file, const QDateTime& now);

    // The file that keeps the replaced database: beside the embedded file,
    // in the backup's folder for a server.
    QString keptPath(const QString& file, const QDateTime& now) const;

    void setPgPrograms(const QString& pgDump, const QString& pgRestore);

private:
    Result restoreSqlite(const QString& file, const QDateTime& now);
    Result restoreServer(const QString& file, const QDateTime& now);
    // What the file's first bytes and place tell: not a backup, the other
    // engine's, the live database itself.
    QString kindProblem(const QString& file) const;
    QString serverProblem(const QString& file) const;
    // After the content changed: the shape of this program, and fresh statements.
    void upgrade(Result& result);

    Db& db_;
    QString pgDump_;
    QString pgRestore_;
};

} // namespace shelvar
