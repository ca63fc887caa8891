#pragma once

#include "db/Clock.h"
#include "db/Db.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace shelvar::test {

// A fresh database for one test: an SQLite file in a temporary folder, or,
// with SHELVAR_TEST_ENGINE=postgres, a new database on the server named by
// SHELVAR_PG_HOST, SHELVAR_PG_PORT, SHELVAR_PG_USER and SHELVAR_PG_PASSWORD.
class TestDb {
public:
    enum class Shape { Full, Empty };
    explicit TestDb(Shape shape = Shape::Full);
    ~TestDb();

    Db& db() { return *db_; }
    const DbLocation& location() const { return location_; }
    // The connection string that de.ini would hold for this database.
    QString connectionString() const;
    QString dir() const { return tmp_.path(); }
    // Reopens the connection (as a new start of the program would).
    void reopen();

    static bool onPostgres();
    // The server from the environment, whatever SHELVAR_TEST_ENGINE says.
    static std::optional<DbLocation> postgresServer();

private:
    QTemporaryDir tmp_;
    DbLocation location_;
    std::unique_ptr<Db> db_;
    QString pgName_;
};

// The fixed moment of every test.
inline QDateTime testNow()
{
    return QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0));
}

} // namespace shelvar::test

// Skips a test that needs a PostgreSQL server when none is configured; in CI
// (CI=true) a missing server fails the test instead.
#define SHELVAR_REQUIRE_POSTGRES(location)                                                         \
    const auto location = ::shelvar::test::TestDb::postgresServer();                               \
    if (!location) {                                                                               \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
            FAIL() << "CI needs a PostgreSQL server: set SHELVAR_PG_HOST";                     \
        GTEST_SKIP() << "no PostgreSQL server: set SHELVAR_PG_HOST to run this test";          \
    }
