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

std::optional<ConnectionSpec> TestDb::postgresServer()
{
    const QString host = qEnvironmentVariable("SHELVAR_PG_HOST");
    if (host.isEmpty())
        return std::nullopt;
    ConnectionSpec spec;
    spec.kind = DbEngine::Postgres;
    spec.host = host;
    spec.port = qEnvironmentVariableIntValue("SHELVAR_PG_PORT");
    if (spec.port == 0)
        spec.port = 5432;
    spec.user = qEnvironmentVariable("SHELVAR_PG_USER", QStringLiteral("postgres"));
    spec.password = qEnvironmentVariable("SHELVAR_PG_PASSWORD");
    spec.database = QStringLiteral("postgres");
    return spec;
}

TestDb::TestDb(Shape shape)
{
    if (onPostgres()) {
        auto server = postgresServer();
        if (!server)
            throw DbError(QStringLiteral("SHELVAR_TEST_ENGINE=postgres needs SHELVAR_PG_HOST"));
        static QAtomicInt counter;
        pgName_ = QStringLiteral("shelvar_test_%1_%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(counter.fetchAndAddRelaxed(1));
        {
            auto admin = Db::open(*server);
            admin->exec(QStringLiteral("drop database if exists %1").arg(pgName_));
            admin->exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(pgName_));
        }
        spec_ = *server;
        spec_.database = pgName_;
    } else {
        spec_ = ConnectionSpec::sqlite(tmp_.filePath(QStringLiteral("book.db")));
    }
    db_ = Db::open(spec_);
    if (shape == Shape::Full)
        schema::create(*db_);
}

TestDb::~TestDb()
{
    db_.reset();
    if (!pgName_.isEmpty()) {
        try {
            auto admin = Db::open(*postgresServer());
            admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(pgName_));
        } catch (const DbError&) {
        }
    }
}

QString TestDb::connectionString() const
{
    if (spec_.kind == DbEngine::Sqlite)
        return QStringLiteral("Data Source=") + spec_.path;
    return ConnectionSpec::serverString(spec_.password, spec_.user, spec_.database,
                                        spec_.host + u':' + QString::number(spec_.port));
}

void TestDb::reopen()
{
    db_.reset();
    db_ = Db::open(spec_);
}

} // namespace shelvar::test
