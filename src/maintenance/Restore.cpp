/*
 * Replaces the live database with a backup. run refuses while a transaction is open, then follows
 * the engine's path. kindProblem checks that the file is a backup of the right kind and not a live
 * file. The content is checked by SqliteSource or serverProblem, and the current database is
 * written aside at keptPath without a check. The backup is then copied in, and upgrade migrates
 * the schema. problemWith runs the same checks without changing anything. Failures carry
 * notChanged's closing line.
 */
#include "maintenance/Restore.h"

#include "db/HeldFiles.h"
#include "db/JournalMode.h"
#include "db/Schema.h"
#include "maintenance/Backup.h"
#include "maintenance/BackupTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace shelvar {

using namespace backuptools;

namespace {

QString shown(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

QString versionProblem(const QString& file, int version)
{
    // Version 0 is what a missing table or an unreadable version gives, so it means the file is
    // not a backup of this system.
    if (version < 1)
        return QStringLiteral("%1 不是图书管理系统的数据库备份。").arg(shown(file));
    if (version > schema::kCurrentVersion)
        return QStringLiteral("%1 来自较新版本的程序(数据库第 %2 版, 本程序只认识到第 %3 版), 请用新版本的程序恢复。")
            .arg(shown(file))
            .arg(version)
            .arg(schema::kCurrentVersion);
    return {};
}

// A backup file opened read-only and checked; what was checked is what is
// copied from it.
class SqliteSource {
public:
    explicit SqliteSource(const QString& file)
    {
        // The file is opened read-only, so checking a backup never writes to it. The handle stays
        // open, so the copy reads the same file that was checked.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            problem = QStringLiteral("%1 打不开: %2").arg(shown(file), QString::fromUtf8(sqlite3_errmsg(handle)));
            return;
        }
        if (const QString unsound = integrityProblem(handle); !unsound.isEmpty()) {
            problem = QStringLiteral("备份文件 %1 已损坏:\n%2").arg(shown(file), unsound);
            return;
        }
        const QStringList tables = column(handle, "select name from sqlite_master where type = 'table'");
        for (const char* table : {"shelvar_schema", "管理员", "图书", "读者库"})
            if (!tables.contains(QString::fromUtf8(table))) {
                problem = versionProblem(file, 0);
                return;
            }
        // Uses the highest recorded version; an empty or non-numeric result turns into 0 and so
        // counts as not a backup.
        problem = versionProblem(file, column(handle, "select max(version) from shelvar_schema").value(0).toInt());
    }
    // sqlite3_close_v2 does nothing on a null handle, so a failed open is covered too.
    ~SqliteSource() { sqlite3_close_v2(handle); }
    SqliteSource(const SqliteSource&) = delete;
    SqliteSource& operator=(const SqliteSource&) = delete;

    sqlite3* handle = nullptr;
    QString problem;
};

QString notChanged(const QString& problem)
{
    return problem + QStringLiteral("\n当前数据库没有改动。");
}

} // namespace

Restore::Restore(Db& db)
    : db_(db), pgDump_(Backup::findPgDump()), pgRestore_(Backup::findPgRestore())
{
}

void Restore::setPgPrograms(const QString& pgDump, const QString& pgRestore)
{
    pgDump_ = pgDump;
    pgRestore_ = pgRestore;
}

QString Restore::keptPath(const QString& file, const QDateTime& now) const
{
    // For SQLite the copy goes in the live file's folder, so library.db gives
    // library.before-restore-<stamp>.db. For the server it goes next to the chosen backup, named
    // after the database with .dump.
    const QString stamp = QStringLiteral(".before-restore-") + now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (db_.kind() == DbEngine::Sqlite) {
        const QFileInfo live(db_.location().path);
        return live.absoluteDir().filePath(live.completeBaseName() + stamp + QStringLiteral(".db"));
    }
    return QFileInfo(file).absoluteDir().filePath(db_.location().database + stamp + QStringLiteral(".dump"));
}

QString Restore::kindProblem(const QString& file) const
{
    const bool embedded = db_.kind() == DbEngine::Sqlite;
    if (embedded) {
        // The live files are never opened by anything but SQLite's own handle.
        const heldfiles::FileId chosen = heldfiles::idOf(file);
        // Files are compared by identity rather than path, so another spelling of the live file,
        // or of its -wal, -shm or -journal file, is caught. A {0, 0} identity is never compared.
        // These checks run before kindOf opens the file.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (chosen != heldfiles::FileId{0, 0} && chosen == heldfiles::idOf(db_.location().path + QLatin1String(suffix)))
                return QStringLiteral("%1 是正在使用的数据库, 不能用它来恢复。").arg(shown(file));
    }
    if (heldfiles::isHeld(file))
        return QStringLiteral("%1 正被本程序使用, 不能用它来恢复。").arg(shown(file));
    switch (kindOf(file)) {
    case FileKind::Missing:
        return QStringLiteral("找不到备份文件 %1。").arg(shown(file));
    case FileKind::SqliteDatabase:
        return embedded ? QString()
                        : QStringLiteral("%1 是本机数据库(SQLite)的备份, 不能恢复到 PostgreSQL 服务器上。").arg(shown(file));
    case FileKind::ServerDump:
        return embedded ? QStringLiteral("%1 是 PostgreSQL 服务器的备份, 不能恢复到本机数据库。").arg(shown(file))
                        : QString();
    case FileKind::ServerScript:
        return embedded ? QStringLiteral("%1 是 PostgreSQL 服务器的备份, 不能恢复到本机数据库。").arg(shown(file))
                        : QStringLiteral("%1 是早先版本的 SQL 文本备份, 不能在这里恢复: 请用 psql 把它导入一个新建的空数据库, "
                                         "再在\"数据库设置\"里改用那个数据库。")
                              .arg(shown(file));
    case FileKind::Other:
        break;
    }
    return QStringLiteral("%1 不是数据库备份文件。").arg(shown(file));
}

QString Restore::serverProblem(const QString& file) const
{
    // Both programs are needed, since the dump check and the kept copy use them.
    if (pgDump_.isEmpty() || pgRestore_.isEmpty())
        return QStringLiteral("本机没有安装 PostgreSQL 的 pg_dump 和 pg_restore, 请使用 PostgreSQL 管理工具恢复!");
    if (const QString unsound = dumpProblem(pgRestore_, file); !unsound.isEmpty())
        return QStringLiteral("备份文件 %1 检查没有通过:\n%2").arg(shown(file), unsound);
    return versionProblem(file, dumpVersion(pgRestore_, file));
}

QString Restore::problemWith(const QString& file) const
{
    if (const QString problem = kindProblem(file); !problem.isEmpty())
        return problem;
    if (db_.kind() == DbEngine::Sqlite)
        return SqliteSource(file).problem;
    return serverProblem(file);
}

Restore::Result Restore::run(const QString& file, const QDateTime& now)
{
    // Refused before anything is touched.
    if (db_.inTransaction())
        return {false, {}, notChanged(QStringLiteral("还有没有完成的操作, 请稍后再恢复。"))};
    return db_.kind() == DbEngine::Sqlite ? restoreSqlite(file, now) : restoreServer(file, now);
}

Restore::Result Restore::restoreSqlite(const QString& file, const QDateTime& now)
{
    // The checks of problemWith run again right before the copy, on the file as it is now.
    if (const QString problem = kindProblem(file); !problem.isEmpty())
        return {false, {}, notChanged(problem)};
    SqliteSource source(file);
    if (!source.problem.isEmpty())
        return {false, {}, notChanged(source.problem)};
    sqlite3* live = backuptools::sqliteHandle(db_);
    // An unfinished statement holds a read transaction on the live connection, and copyPages
    // cannot write into the database while it is open.
    if (readsUnfinished(live))
        return {false, {}, notChanged(QStringLiteral("还有窗口正在读取数据库, 请先关闭其他窗口再恢复。"))};
    Result result;
    // The replaced content is kept even when it is damaged: it is what there was.
    const Backup::Result kept = Backup(db_).writeTo(keptPath(file, now), Backup::Check::None);
    if (!kept.ok)
        return {false, {}, notChanged(QStringLiteral("当前数据库没有能先保存下来:\n%1").arg(kept.problem))};
    result.kept = kept.path;
    // Through the program's own connection: the live file is never opened by
    // another handle, and the other workstations read the new pages at once.
    if (const QString problem = copyPages(source.handle, live, std::chrono::seconds(30));
        !problem.isEmpty()) {
        result.problem = notChanged(QStringLiteral("恢复没有完成: %1").arg(problem));
        return result;
    }
    // The copied pages carry the backup's journal mark; the folder decides.
    db_.exec(QStringLiteral("pragma journal_mode = ") + journal::modeFor(db_.location().path));
    upgrade(result);
    return result;
}

Restore::Result Restore::restoreServer(const QString& file, const QDateTime& now)
{
    // serverProblem runs only when kindProblem found nothing, so problem holds whichever check
    // failed.
    if (QString problem = kindProblem(file); !problem.isEmpty() || !(problem = serverProblem(file)).isEmpty())
        return {false, {}, notChanged(problem)};
    Result result;
    Backup keep(db_);
    keep.setPgDump(pgDump_);
    keep.setPgRestore(pgRestore_);
    const Backup::Result kept = keep.writeTo(keptPath(file, now), Backup::Check::None);
    if (!kept.ok)
        return {false, {}, notChanged(QStringLiteral("当前数据库没有能先保存下来:\n%1").arg(kept.problem))};
    result.kept = kept.path;
    // One transaction: every table of the backup in place of the current one, or nothing.
    const PgRun restore = runPg(pgRestore_,
                                {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                 QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"), file},
                                &db_.location());
    if (!restore.ok) {
        result.problem = notChanged(QStringLiteral("恢复没有完成:\n%1").arg(restore.problem));
        return result;
    }
    upgrade(result);
    return result;
}

void Restore::upgrade(Result& result)
{
    // Statements the connection kept from before the restore are dropped before migrating.
    db_.forgetStatements();
    try {
        result.upgradeSteps = schema::migrate(db_);
        // ok is set only after the migration succeeds. A DbError leaves the restored content in
        // place, with ok false and kept still set.
        result.ok = true;
    } catch (const DbError& e) {
        result.problem = QStringLiteral("备份已恢复, 但没有能升级到本程序的版本:\n%1").arg(e.message());
    }
}

} // namespace shelvar
