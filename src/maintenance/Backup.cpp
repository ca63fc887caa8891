#include "maintenance/Backup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace shelvar {

namespace {

QString extensionOf(DbEngine kind)
{
    return kind == DbEngine::Sqlite ? QStringLiteral(".db") : QStringLiteral(".sql");
}

// Moves the finished copy onto its name, replacing an older backup of the same name.
QString moveInto(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (!error)
        return {};
    QFile::remove(from);
    return QString::fromLocal8Bit(error.message().c_str());
}

sqlite3* sqliteHandle(const Db& db)
{
    const QVariant handle = db.connection().driver() ? db.connection().driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace

QString Backup::fileName(DbEngine kind, const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral("备份") + extensionOf(kind);
}

QStringList Backup::filesIn(const QString& folder, DbEngine kind)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList({QStringLiteral("*") + extensionOf(kind)}, QDir::Files, QDir::Name);
}

QString Backup::findPgDump()
{
    return QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
}

Backup::Result Backup::run(const QString& folder, const QDateTime& now) const
{
    const QString target = QDir(folder).filePath(fileName(db_.kind(), now));
    if (folder.isEmpty() || !QDir(folder).exists())
        return {false, target, QStringLiteral("文件夹不存在: %1").arg(folder)};
    return db_.kind() == DbEngine::Sqlite ? copySqlite(target) : dumpServer(target);
}

Backup::Result Backup::copySqlite(const QString& target) const
{
    sqlite3* source = sqliteHandle(db_);
    if (!source)
        return {false, target, QStringLiteral("当前连接不是 SQLite 数据库。")};
    // Written beside the target first: a failed copy never replaces a good one.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString problem;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        if (backup) {
            // One step copies every page inside one read transaction of the
            // source: a snapshot, whatever other connections write meanwhile.
            do {
                rc = sqlite3_backup_step(backup, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            rc = sqlite3_backup_finish(backup);
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    if (rc != SQLITE_OK)
        problem = QString::fromUtf8(copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc));
    sqlite3_close_v2(copy);
    if (!problem.isEmpty()) {
        QFile::remove(partial);
        return {false, target, problem};
    }
    if (const QString moved = moveInto(partial, target); !moved.isEmpty())
        return {false, target, moved};
    return {true, target, {}};
}

Backup::Result Backup::dumpServer(const QString& target) const
{
    if (pgDump_.isEmpty())
        return {false, target, QStringLiteral("本机没有安装 PostgreSQL 的 pg_dump,请使用 PostgreSQL 管理工具备份!")};
    const DbLocation& at = db_.location();
    const QString partial = target + QStringLiteral(".part");
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), at.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(at.timeoutSeconds));
    dump.setProcessEnvironment(env);
    dump.setProgram(pgDump_);
    dump.setArguments({QStringLiteral("--host=") + at.host, QStringLiteral("--port=") + QString::number(at.port),
                       QStringLiteral("--username=") + at.user, QStringLiteral("--no-password"),
                       QStringLiteral("--encoding=UTF8"), QStringLiteral("--file=") + partial,
                       QStringLiteral("--dbname=") + at.database});
    dump.start();
    if (!dump.waitForStarted()) {
        QFile::remove(partial);
        return {false, target, QStringLiteral("无法运行 %1: %2").arg(pgDump_, dump.errorString())};
    }
    dump.waitForFinished(-1);
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        QFile::remove(partial);
        const QString said = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        return {false, target, said.isEmpty() ? QStringLiteral("pg_dump 没有完成。") : said};
    }
    if (const QString moved = moveInto(partial, target); !moved.isEmpty())
        return {false, target, moved};
    return {true, target, {}};
}

} // namespace shelvar
