/*
 * Writes database backups. An SQLite database is copied page by page into a new file. A PostgreSQL
 * database is dumped with pg_dump in custom format. Either way the data first goes to the target
 * path plus .part and is moved onto the target only after writing, and the optional read-back
 * check, succeed. That check is an integrity check of the SQLite copy or a pg_restore read of the
 * dump. Backup file names come from the time of the run, so a folder's backups list by name in
 * time order.
 */
#include "maintenance/Backup.h"

#include "maintenance/BackupTools.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace shelvar {

using namespace backuptools;

namespace {

QString extensionOf(DbEngine kind)
{
    return kind == DbEngine::Sqlite ? QStringLiteral(".db") : QStringLiteral(".dump");
}

QString unsoundCopy(const QString& found)
{
    return QStringLiteral("备份文件检查没有通过:\n%1").arg(found);
}

} // namespace

QString Backup::fileName(DbEngine kind, const QDateTime& now)
{
    // The fixed-width pattern from year down to seconds makes name order equal time order, which
    // filesIn relies on by sorting by name.
    return now.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral("备份") + extensionOf(kind);
}

QStringList Backup::filesIn(const QString& folder, DbEngine kind)
{
    if (folder.isEmpty())
        return {};
    // On a server the list also includes .sql files beside the .dump backups.
    QStringList patterns{QStringLiteral("*") + extensionOf(kind)};
    if (kind == DbEngine::Postgres)
        patterns << QStringLiteral("*.sql");
    return QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
}

QString Backup::findPgDump()
{
    return findPgProgram(QStringLiteral("pg_dump"));
}

QString Backup::findPgRestore()
{
    return findPgProgram(QStringLiteral("pg_restore"));
}

Backup::Result Backup::run(const QString& folder, const QDateTime& now) const
{
    const QString target = QDir(folder).filePath(fileName(db_.kind(), now));
    // The target path is built before the check, so even a missing-folder result carries the path
    // the window shows.
    if (folder.isEmpty() || !QDir(folder).exists())
        return {false, target, QStringLiteral("文件夹不存在: %1").arg(folder)};
    return writeTo(target);
}

Backup::Result Backup::writeTo(const QString& target, Check check) const
{
    // Written beside the target first: a failed or unsound copy never
    // replaces a good one, nor looks like one.
    const QString partial = target + QStringLiteral(".part");
    // A .part left by an earlier failed run is removed so the copy starts from nothing.
    QFile::remove(partial);
    const QString problem = db_.kind() == DbEngine::Sqlite ? copySqlite(partial, check) : dumpServer(partial, check);
    if (!problem.isEmpty()) {
        QFile::remove(partial);
        return {false, target, problem};
    }
    // A failed move is reported with the move's own message and the target path.
    if (const QString moved = moveInto(partial, target); !moved.isEmpty())
        return {false, target, moved};
    return {true, target, {}};
}

QString Backup::copySqlite(const QString& partial, Check check) const
{
    sqlite3* source = sqliteHandle(db_);
    if (!source)
        return QStringLiteral("当前连接不是 SQLite 数据库。");
    sqlite3* copy = nullptr;
    QString problem;
    if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // If the open fails before a handle exists, there is no handle to ask for an error
        // message.
        problem = QString::fromUtf8(copy ? sqlite3_errmsg(copy) : "out of memory");
    } else {
        problem = copyPages(source, copy, std::chrono::hours(24));
        // One self-contained file: the copy takes the live file's WAL mark,
        // which would leave -wal and -shm files beside it whenever it is read.
        if (problem.isEmpty())
            column(copy, "pragma journal_mode = delete", &problem);
        if (problem.isEmpty() && check == Check::ReadBack)
            if (const QString unsound = integrityProblem(copy); !unsound.isEmpty())
                problem = unsoundCopy(unsound);
    }
    // Closing covers every branch, including a failed open; sqlite3_close_v2 on a null handle does
    // nothing.
    sqlite3_close_v2(copy);
    return problem;
}

QString Backup::dumpServer(const QString& partial, Check check) const
{
    // Both tools are required up front, since the read-back check of a dump runs pg_restore.
    if (pgDump_.isEmpty() || pgRestore_.isEmpty())
        return QStringLiteral("本机没有安装 PostgreSQL 的 pg_dump 和 pg_restore,请使用 PostgreSQL 管理工具备份!");
    const PgRun dump = runPg(pgDump_,
                             {QStringLiteral("--format=custom"), QStringLiteral("--encoding=UTF8"),
                              QStringLiteral("--file=") + partial},
                             &db_.location());
    // A failed dump returns before the check; writeTo then deletes the partial file.
    if (!dump.ok)
        return dump.problem;
    if (check == Check::ReadBack)
        if (const QString unsound = dumpProblem(pgRestore_, partial); !unsound.isEmpty())
            return unsoundCopy(unsound);
    return {};
}

} // namespace shelvar
