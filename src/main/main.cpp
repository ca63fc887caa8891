/*
 * Serves as the program's entry point. Three console modes run under a QCoreApplication, so they
 * need no display; any other command line starts the desktop. --create-database writes the schema
 * into a new SQLite file or an empty PostgreSQL database. --copy-database copies an SQLite file
 * into a server database and prints the comparison. --restore-database replaces a database by a
 * backup after the operator types yes. Each mode writes its problems to stderr and returns 1 on
 * failure, 2 for a wrong argument count and 0 on success. Without any of these flags, runDesktop
 * starts with de.ini from the executable's folder.
 */
#include "db/DatabaseCopy.h"
#include "db/Db.h"
#include "db/Schema.h"
#include "maintenance/Restore.h"
#include "ui/main/Desktop.h"
#include "widgets/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace shelvar;

namespace {

// An empty database with the required rows: an SQLite file that does not
// exist yet, or an empty database on a PostgreSQL server (given by its
// connection string).
int createDatabase(const QString& target)
{
    // A plain path parses to nothing and any non-PostgreSQL location also counts as a file, so
    // only a PostgreSQL connection string takes the server branch.
    const auto server = DbLocation::parse(target);
    const bool onServer = server && server->kind == DbEngine::Postgres;
    const QString file = QFileInfo(target).absoluteFilePath();
    const QString where = onServer ? server->database + QStringLiteral(" on ") + server->host : file;
    // An existing file of zero bytes is accepted and filled; a file with any content is refused so
    // no library is overwritten.
    if (!onServer && QFileInfo::exists(file) && QFileInfo(file).size() > 0) {
        std::fprintf(stderr, "%s already exists; nothing was written.\n", qPrintable(file));
        return 1;
    }
    try {
        if (onServer) {
            auto db = Db::open(*server);
            // The 管理员 table is taken as the sign of an existing database, so a server database
            // that already holds one is left untouched.
            if (db->hasTable(QStringLiteral("管理员"))) {
                std::fprintf(stderr, "%s already holds a Shelvar database; nothing was written.\n", qPrintable(where));
                return 1;
            }
            schema::create(*db);
        } else {
            schema::createFile(file);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "Could not create %s: %s\n", qPrintable(where), qPrintable(e.message()));
        return 1;
    }
    std::printf("Created %s\n", qPrintable(where));
    return 0;
}

// Copies an embedded database (a file path or "Data Source=...") into an
// empty server database (its connection string) and prints the comparison.
int copyDatabaseCommand(const QString& from, const QString& to)
{
    std::optional<DbLocation> source = DbLocation::parse(from);
    // Anything that is not a connection string is taken as a file path.
    if (!source)
        source = DbLocation::sqlite(from);
    const std::optional<DbLocation> target = DbLocation::parse(to);
    if (source->kind != DbEngine::Sqlite || !QFileInfo::exists(source->path)) {
        std::fprintf(stderr, "%s is not an embedded database file.\n", qPrintable(from));
        return 1;
    }
    if (!target || target->kind != DbEngine::Postgres) {
        std::fprintf(stderr, "%s is not a server connection string (Provider=PostgreSQL;...).\n", qPrintable(to));
        return 1;
    }
    try {
        auto sourceDb = Db::open(*source);
        auto targetDb = Db::open(*target);
        // The \r returns to the start of the line, so each progress report overwrites the last on
        // the same stderr line; the newline after the copy ends that line.
        const CopyReport report = copyDatabase(*sourceDb, *targetDb, [](const QString& table, qint64 rows) {
            std::fprintf(stderr, "\r%s: %lld", qPrintable(table), static_cast<long long>(rows));
        });
        std::fprintf(stderr, "\n");
        std::printf("%s\n", qPrintable(report.text()));
        // The exit status also reports whether the two databases compared equal, so a script sees
        // a copy that differs as a failure.
        return report.equal() ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "\nNothing was copied: %s\n", qPrintable(e.message()));
        return 1;
    }
}

// Replaces a database (a file path or a connection string) by a backup after
// the operator typed "yes", with the rules of the backup window's restore.
int restoreDatabaseCommand(const QString& backup, const QString& target)
{
    std::optional<DbLocation> location = DbLocation::parse(target);
    if (!location)
        location = DbLocation::sqlite(target);
    // Only an SQLite target is checked for an existing file; for a server target, a bad connection
    // shows up as the DbError from Db::open.
    if (location->kind == DbEngine::Sqlite && !QFileInfo(location->path).isFile()) {
        std::fprintf(stderr, "%s is not a database file.\n", qPrintable(location->path));
        return 1;
    }
    try {
        auto db = Db::open(*location);
        Restore restore(*db);
        // The same moment goes to keptPath and run, so the prompt names the same kept path that
        // run is given.
        const QDateTime now = QDateTime::currentDateTime();
        std::printf("Replace the database by %s?\nThe current one is kept as %s.\nType yes to go on: ",
                    qPrintable(backup), qPrintable(restore.keptPath(backup, now)));
        // The prompt has no newline, so it is flushed to appear before fgets waits for input.
        std::fflush(stdout);
        char answer[16] = {};
        // End of input counts as a refusal; only a line that reads exactly yes after trimming goes
        // on, and input past 15 bytes is never read.
        if (!std::fgets(answer, sizeof answer, stdin) || QByteArray(answer).trimmed() != "yes") {
            std::fprintf(stderr, "Nothing was changed.\n");
            return 1;
        }
        const Restore::Result result = restore.run(backup, now);
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(result.problem));
            return 1;
        }
        std::printf("Restored; the replaced database is kept as %s\n", qPrintable(result.kept));
        return 0;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Arguments are decoded with the local 8-bit encoding, so non-ASCII paths typed on the console
    // survive.
    const QStringList args = [&] {
        QStringList out;
        for (int i = 1; i < argc; ++i)
            out << QString::fromLocal8Bit(argv[i]);
        return out;
    }();
    if (!args.isEmpty() && args.first() == QLatin1String("--create-database")) {
        QCoreApplication core(argc, argv);
        // With no path given, book.db is created in the current directory.
        return createDatabase(args.size() > 1 ? args.at(1) : QStringLiteral("book.db"));
    }

    if (!args.isEmpty() && args.first() == QLatin1String("--copy-database")) {
        QCoreApplication core(argc, argv);
        if (args.size() != 3) {
            std::fprintf(stderr, "usage: shelvar --copy-database FROM TO\n");
            return 2;
        }
        return copyDatabaseCommand(args.at(1), args.at(2));
    }

    if (!args.isEmpty() && args.first() == QLatin1String("--restore-database")) {
        QCoreApplication core(argc, argv);
        if (args.size() != 3) {
            std::fprintf(stderr, "usage: shelvar --restore-database BACKUP TARGET\n");
            return 2;
        }
        return restoreDatabaseCommand(args.at(1), args.at(2));
    }

    Application app(argc, argv);
    return runDesktop(app, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("de.ini")));
}
