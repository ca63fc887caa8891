// Moving a library to the server: copying a generated embedded database
// (100,000 books, 10,000 readers, 200,000 loans) into a new PostgreSQL
// database, in rows per second, beside the server's own COPY loading the
// same rows from files into the same tables in the same run.
#include "BenchData.h"

#include "db/DatabaseCopy.h"
#include "db/Db.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

const bench::Sizes kSizes{100000, 10000, 200000};
const char* const kTables[] = {"图书", "读者库", "借出记录"};

// A new empty database on the test server, dropped first when it exists.
std::unique_ptr<Db> freshServerDatabase(const QString& name)
{
    const auto server = DbLocation::postgresFromEnvironment(QStringLiteral("postgres"));
    if (!server)
        return nullptr;
    {
        auto admin = Db::open(*server);
        admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        admin->exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name));
    }
    DbLocation target = *server;
    target.database = name;
    return Db::open(target);
}

qint64 sourceRows(Db& source)
{
    qint64 rows = 0;
    for (const char* t : kTables)
        rows += source.scalar(QStringLiteral("select count(*) from %1").arg(QString::fromUtf8(t))).toLongLong();
    return rows;
}

void BM_CopyToServer(benchmark::State& state)
{
    auto source = Db::open(DbLocation::sqlite(bench::cachedDatabase(kSizes)));
    const qint64 rows = sourceRows(*source);
    for (auto _ : state) {
        state.PauseTiming();
        auto target = freshServerDatabase(QStringLiteral("shelvar_bench_copy"));
        if (!target) {
            state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
            return;
        }
        state.ResumeTiming();
        const CopyReport report = copyDatabase(*source, *target);
        if (!report.equal())
            state.SkipWithError("the copy differs");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CopyToServer)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same rows loaded by the server's COPY from CSV files written beforehand
// (by the server itself from a first copy), into the same freshly made tables.
void BM_Baseline_ServerCopy(benchmark::State& state)
{
    auto source = Db::open(DbLocation::sqlite(bench::cachedDatabase(kSizes)));
    const qint64 rows = sourceRows(*source);
    auto first = freshServerDatabase(QStringLiteral("shelvar_bench_copy_src"));
    if (!first) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    copyDatabase(*source, *first);
    const QString dir = QStringLiteral("/tmp/shelvar-bench-copy");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther | QFileDevice::ExeOther);
    auto file = [&](int i) { return QStringLiteral("%1/t%2.csv").arg(dir).arg(i); };
    for (int i = 0; i < 3; ++i) {
        QFile::remove(file(i));
        first->exec(QStringLiteral("copy %1 to '%2' (format csv)").arg(QString::fromUtf8(kTables[i]), file(i)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto target = freshServerDatabase(QStringLiteral("shelvar_bench_copy"));
        schema::create(*target);
        for (const char* t : kTables)
            target->exec(QStringLiteral("delete from %1").arg(QString::fromUtf8(t)));
        state.ResumeTiming();
        target->transact([&] {
            for (int i = 0; i < 3; ++i)
                target->exec(QStringLiteral("copy %1 from '%2' (format csv)").arg(QString::fromUtf8(kTables[i]), file(i)));
        });
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Baseline_ServerCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
