// Units of work: one guarded counter update inside a unit of work beside the
// bare prepared statement in the same run, on SQLite and (when SHELVAR_PG_HOST
// names a server) PostgreSQL; and top-ups per second from four processes at
// once on the server, with the sum checked (nothing lost).
#include "db/Db.h"
#include "db/Money.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

// A fresh database with one book and one reader: 0 SQLite, 1 PostgreSQL.
std::unique_ptr<Db> freshDatabase(int engine, DbLocation* where = nullptr)
{
    // The static directory outlives every call, and made numbers the files (units0.db, units1.db,
    // ...), so each SQLite database starts empty.
    static QTemporaryDir dir;
    static int made = 0;
    DbLocation location;
    if (engine == 0) {
        location = DbLocation::sqlite(dir.filePath(QStringLiteral("units%1.db").arg(made++)));
    } else {
        // The connection goes to the "postgres" maintenance database; a null location makes this
        // return nullptr, which every caller turns into a skipped run.
        auto admin = DbLocation::postgresFromEnvironment(QStringLiteral("postgres"));
        if (!admin)
            return nullptr;
        const QString name = QStringLiteral("shelvar_bench_units");
        {
            auto a = Db::open(*admin);
            a->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
            a->exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name));
        }
        location = *DbLocation::postgresFromEnvironment(name);
    }
    auto db = Db::open(location);
    // One book B1 with quantity 0 and one reader R1 with balance 0 are the rows the benchmarks
    // update.
    schema::create(*db);
    db->execute(QStringLiteral("insert into 图书(编号, 名称, 数量) values ('B1', 'x', 0)"));
    db->execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, 卡内金额) values ('R1', '张三', 0)"));
    // Callers pass where when something else must connect on its own, as the top-up workers do.
    if (where)
        *where = location;
    return db;
}

const char* engineName(int engine) { return engine == 0 ? "sqlite" : "postgres"; }

void BM_GuardedUpdate_InUnit(benchmark::State& state)
{
    auto db = freshDatabase(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    // In this benchmark the quantity starts at 0 and only grows, so the guard holds and
    // executeExpecting finds exactly one row each time.
    const QString sql = QStringLiteral("update 图书 set 数量 = 数量 + 1 where 编号 = ? and 数量 >= 0");
    for (auto _ : state)
        db->transact([&] { db->executeExpecting(1, QStringLiteral("数量不足."), sql, {QStringLiteral("B1")}); });
    state.SetLabel(engineName(int(state.range(0))));
}
BENCHMARK(BM_GuardedUpdate_InUnit)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_Baseline_BareUpdate(benchmark::State& state)
{
    auto db = freshDatabase(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    // The bare update is prepared once, outside the loop, so only binding and executing are timed.
    QSqlQuery q(db->connection());
    q.prepare(QStringLiteral("update 图书 set 数量 = 数量 + 1 where 编号 = ? and 数量 >= 0"));
    for (auto _ : state) {
        q.addBindValue(QStringLiteral("B1"));
        // Anything but exactly one changed row is reported as an error instead of being counted.
        if (!q.exec() || q.numRowsAffected() != 1)
            state.SkipWithError("the bare update failed");
    }
    state.SetLabel(engineName(int(state.range(0))));
}
BENCHMARK(BM_Baseline_BareUpdate)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Four worker processes top up one reader at once; "lost" is the number of
// yuan reported done but missing from the balance or the ledger.
void BM_TopUps_FourProcesses(benchmark::State& state)
{
    const int engine = int(state.range(0));
    // Four workers at 250 each make 1000 top-ups when none fails.
    const int perWorker = 250;
    // The worker executable is looked up beside the benchmark binary.
    const QString worker = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shelvar-topup-worker"));
    double rate = 0, lost = 0;
    for (auto _ : state) {
        // Creating the database is kept out of the timing; only the concurrent workers are
        // measured.
        state.PauseTiming();
        DbLocation location;
        auto db = freshDatabase(engine, &location);
        if (!db) {
            state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
            return;
        }
        // SQLite workers get "Data Source=" plus the file path; PostgreSQL workers get a server
        // string with host and port joined as host:port.
        const QString cs = engine == 0 ? QStringLiteral("Data Source=") + location.path
                                       : DbLocation::serverString(location.password, location.user, location.database,
                                                                  location.host + u':' + QString::number(location.port));
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < 4; ++i) {
            workers.push_back(std::make_unique<QProcess>());
            workers.back()->start(worker, {cs, QString::number(perWorker)});
        }
        int missed = 0;
        for (auto& w : workers) {
            // Each worker gets up to 600000 ms; its exit code is added to missed as the number of
            // top-ups it did not complete.
            w->waitForFinished(600000);
            missed += w->exitCode();
        }
        const double seconds = clock.elapsed() / 1000.0;
        const int done = 4 * perWorker - missed;
        const Money balance = Money::fromVariant(db->scalar(QStringLiteral("select 卡内金额 from 读者库 where 读者编号 = 'R1'")));
        const int booked = db->scalar(QStringLiteral("select count(*) from 收入")).toInt();
        // Each completed top-up should add 10000 units to R1's balance and one row to 收入. With
        // done 1000, a balance of 10000000 units and 1000 rows, lost is 0; surplus counts as lost
        // too because of abs.
        lost = std::abs(done - balance.units() / 10000) + std::abs(done - booked);
        rate = done / seconds;
        if (missed != 0)
            state.SkipWithError("a worker failed or a top-up was refused");
    }
    // The counters take the values of the last iteration, which is the only one with
    // Iterations(1).
    state.counters["topups_per_s"] = rate;
    state.counters["lost"] = lost;
    state.SetLabel(engineName(engine));
}
// Real time is used because the work runs in other processes, so this process's CPU time would not
// reflect it.
BENCHMARK(BM_TopUps_FourProcesses)->DenseRange(0, 1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
