/*
 * Low-level helpers shared by backup and restore. For SQLite they reach the raw handle under the
 * Qt connection, copy whole databases with the backup API, check integrity and read one-column
 * results. For the server they run pg_dump and pg_restore as child processes and check a
 * custom-format dump by reading it back. kindOf and moveInto work on files by name.
 */
#include "maintenance/BackupTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace shelvar::backuptools {

sqlite3* sqliteHandle(const Db& db)
{
    // Only the SQLite driver's handle has the type name "sqlite3*". With no driver, the empty
    // QVariant has no type name. Both of those cases give nullptr.
    const QVariant handle = db.connection().driver() ? db.connection().driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

QString copyPages(sqlite3* from, sqlite3* to, std::chrono::milliseconds patience)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return QString::fromUtf8(sqlite3_errmsg(to));
    QElapsedTimer waited;
    waited.start();
    int rc;
    // All pages in one step: a snapshot of from, whatever other connections
    // write meanwhile, and all or nothing on to.
    do {
        // A step of -1 copies every page in one call and gives SQLITE_DONE when complete. On BUSY
        // or LOCKED it sleeps 50 ms and retries, about 600 times at most for a patience of 30
        // seconds.
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < patience.count());
    // Taken before finish, which returns its own code; finish runs on every path after a
    // successful init and releases the backup object.
    const bool busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    rc = sqlite3_backup_finish(backup);
    if (busy)
        return QStringLiteral("数据库一直被其他工作站占用, 请稍后再试。");
    return rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(to));
}

bool readsUnfinished(sqlite3* db)
{
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement; statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement))
            return true;
    return false;
}

QStringList column(sqlite3* db, const char* sql, QString* error)
{
    QStringList out;
    sqlite3_stmt* statement = nullptr;
    // A failed prepare leaves rc other than SQLITE_DONE, so error is set. An error part way keeps
    // the rows already read.
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    if (rc != SQLITE_DONE && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return out;
}

QString integrityProblem(sqlite3* db)
{
    QString error;
    const QStringList found = column(db, "pragma integrity_check", &error);
    if (!error.isEmpty())
        return error;
    // A sound database yields exactly one row, "ok"; otherwise at most the first five findings are
    // returned, one per line.
    if (found == QStringList{QStringLiteral("ok")})
        return {};
    return found.mid(0, 5).join(u'\n');
}

FileKind kindOf(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return FileKind::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Other;
    const QByteArray head = file.read(64);
    // The SQLite header is 16 bytes including its NUL. Custom-format dumps start with "PGDMP", and
    // text dumps carry the phrase within these 64 bytes.
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FileKind::SqliteDatabase;
    if (head.startsWith("PGDMP"))
        return FileKind::ServerDump;
    if (head.contains("PostgreSQL database dump"))
        return FileKind::ServerScript;
    return FileKind::Other;
}

QString findPgProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

PgRun runPg(const QString& program, const QStringList& arguments, const DbLocation* server, bool discardOutput)
{
    QProcess run;
    QStringList all = arguments;
    if (server) {
        // The password goes through PGPASSWORD rather than the command line. --no-password keeps
        // the program from ever waiting at a prompt.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server->password);
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(server->timeoutSeconds));
        run.setProcessEnvironment(env);
        all << QStringLiteral("--host=") + server->host << QStringLiteral("--port=") + QString::number(server->port)
            << QStringLiteral("--username=") + server->user << QStringLiteral("--no-password")
            << QStringLiteral("--dbname=") + server->database;
    }
    if (discardOutput)
        run.setStandardOutputFile(QProcess::nullDevice());
    run.start(program, all);
    if (!run.waitForStarted())
        return {false, {}, QStringLiteral("无法运行 %1: %2").arg(program, run.errorString())};
    run.waitForFinished(-1);
    PgRun out;
    if (!discardOutput)
        out.output = QString::fromUtf8(run.readAllStandardOutput());
    // Success only on a normal exit with code 0. The problem is standard error, or a line naming
    // the program when that is empty.
    out.ok = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    if (!out.ok) {
        out.problem = QString::fromLocal8Bit(run.readAllStandardError()).trimmed();
        if (out.problem.isEmpty())
            out.problem = QStringLiteral("%1 没有完成。").arg(QFileInfo(program).fileName());
    }
    return out;
}

QString dumpProblem(const QString& pgRestore, const QString& dump)
{
    // Both runs pass no server, so they read the file offline. Each required table must be listed
    // as an entry like " TABLE public 图书 ", or the dump is refused.
    const PgRun list = runPg(pgRestore, {QStringLiteral("--list"), dump});
    if (!list.ok)
        return list.problem;
    for (const char* table : {"shelvar_schema", "管理员", "图书", "读者库"})
        if (!list.output.contains(QStringLiteral(" TABLE public %1 ").arg(QString::fromUtf8(table))))
            return QStringLiteral("其中没有图书管理系统的数据表。");
    // Reading every data block finds a dump that is cut short or damaged.
    const PgRun read = runPg(pgRestore, {QStringLiteral("--file=-"), dump}, nullptr, true);
    return read.ok ? QString() : read.problem;
}

int dumpVersion(const QString& pgRestore, const QString& dump)
{
    const PgRun data = runPg(pgRestore, {QStringLiteral("--data-only"), QStringLiteral("--table=shelvar_schema"),
                                         QStringLiteral("--file=-"), dump});
    const QStringList lines = data.output.split(u'\n');
    // The line after the COPY header is the first row, read as a number: a row "3" gives 3. A
    // failed run, a missing table or a non-numeric row gives 0.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("COPY public.shelvar_schema ")))
            return lines[i + 1].trimmed().toInt();
    return 0;
}

QString moveInto(const QString& from, const QString& to)
{
    std::error_code error;
    // Replaces a file of the target name. On failure the unfinished file is removed, so no partial
    // copy stays behind.
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (!error)
        return {};
    QFile::remove(from);
    return QString::fromLocal8Bit(error.message().c_str());
}

} // namespace shelvar::backuptools
