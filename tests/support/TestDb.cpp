/*
 * Builds and removes the per-test database. The constructor picks an SQLite file in the temporary
 * folder, or a newly created PostgreSQL database. It opens a connection and lays down the full
 * schema unless Shape::Empty is asked. The destructor releases that connection before dropping the
 * server database. reopen and connectionString reuse the stored location.
 */
#include "support/TestDb.h"

#include "db/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace shelvar::test {

bool TestDb::onPostgres()
{
    return qEnvironmentVariable("SHELVAR_TEST_ENGINE") == QLatin1String("postgres");
}

std::optional<DbLocation> TestDb::postgresServer()
{
    return DbLocation::postgresFromEnvironment(QStringLiteral("postgres"));
}

TestDb::TestDb(Shape shape)
{
    if (onPostgres()) {
        auto server = postgresServer();
        if (!server)
            throw DbError(QStringLiteral("SHELVAR_TEST_ENGINE=postgres needs SHELVAR_PG_HOST"));
        static QAtomicInt counter;
        // The process id and an atomic counter keep names apart across parallel test processes and
        // across several TestDb objects in one process, e.g. shelvar_test_4711_0 and then
        // shelvar_test_4711_1.
        pgName_ = QStringLiteral("shelvar_test_%1_%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(counter.fetchAndAddRelaxed(1));
        {
            // The admin connection lives only inside this block, so it is gone before the test's
            // own connection opens.
            auto admin = Db::open(*server);
            admin->exec(QStringLiteral("drop database if exists %1").arg(pgName_));
            // Creating from template0 with UTF8 gives an empty database, whatever encoding or
            // objects the server's default template carries.
            admin->exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(pgName_));
        }
        location_ = *server;
        location_.database = pgName_;
    } else {
        location_ = DbLocation::sqlite(tmp_.filePath(QStringLiteral("book.db")));
    }
    db_ = Db::open(location_);
    if (shape == Shape::Full)
        schema::create(*db_);
}

TestDb::~TestDb()
{
    // The test's connection is released first, so the forced drop does not have to end it.
    db_.reset();
    if (!pgName_.isEmpty()) {
        // Cleanup errors are swallowed because a destructor must not throw; the database is then
        // left on the server.
        try {
            auto admin = Db::open(*postgresServer());
            admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(pgName_));
        } catch (const DbError&) {
        }
    }
}

QString TestDb::connectionString() const
{
    // SQLite is described by its file path; a server gets host and port joined as host:port.
    if (location_.kind == DbEngine::Sqlite)
        return QStringLiteral("Data Source=") + location_.path;
    return DbLocation::serverString(location_.password, location_.user, location_.database,
                                        location_.host + u':' + QString::number(location_.port));
}

void TestDb::reopen()
{
    db_.reset();
    db_ = Db::open(location_);
}

} // namespace shelvar::test
