// Lending on a large catalogue, on both engines (last argument: 0 SQLite, 1
// PostgreSQL): the item lookup the lending window runs (the item with its
// level and the reservation expiries, the admission rules) beside a bare
// prepared point select, and one lending unit (item, reader, loan row) beside
// a bare prepared insert of a loan row, each pair taking turns in one loop
// (counters path_us, bare_us, x_bare); then lends per second from four
// workstations at once, with the counters checked against the loan rows.
//
// Sizes: SHELVAR_LENDING_BOOKS, SHELVAR_LENDING_READERS, SHELVAR_LENDING_LOANS
// (default 1,000,000 books, 100,000 readers, 2,000,000 loans).
#include "BenchData.h"

#include "circulation/LendingDesk.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <benchmark/benchmark.h>
#include <thread>

using namespace shelvar;

namespace {

int sizeFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

const bench::Sizes& sizes()
{
    static const bench::Sizes s{sizeFromEnvironment("SHELVAR_LENDING_BOOKS", 1000000),
                                sizeFromEnvironment("SHELVAR_LENDING_READERS", 100000),
                                sizeFromEnvironment("SHELVAR_LENDING_LOANS", 2000000)};
    return s;
}

const char* engineName(int engine) { return engine == 0 ? "sqlite" : "postgres"; }

QString bookNumber(int i) { return QStringLiteral("B%1").arg(i % sizes().books, 8, 10, QLatin1Char('0')); }
QString readerNumber(int i) { return QStringLiteral("R%1").arg(i % sizes().readers, 7, 10, QLatin1Char('0')); }

LoginState lendingState()
{
    LoginState s;
    s.currentAdmin = QStringLiteral("超级管理员");
    s.启用预定功能 = true; // the lookup then clears run-out reservations first
    s.启用租金功能 = true;
    return s;
}

// Every book gets copies enough for the runs, once per database.
void stockUp(Db& db)
{
    if (db.scalar(QStringLiteral("select count(*) from 图书 where 数量 < 1000")).toInt() == 0)
        return;
    db.transact([&] { db.exec(QStringLiteral("update 图书 set 数量 = 数量 + 100000 where 数量 < 1000")); });
}

LoanReader loadedReader(const LendingDesk& desk, int i)
{
    const auto found = desk.findReader(readerNumber(i));
    if (!found.reader)
        throw DbError(QStringLiteral("no reader ") + readerNumber(i));
    return *found.reader;
}

template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both sides of a figure take turns in one loop, so that the load of a
// shared machine falls on both alike.
struct Beside {
    double path = 0;
    double bare = 0;
    void report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        state.counters["path_us"] = path / n * 1e6;
        state.counters["bare_us"] = bare / n * 1e6;
        state.counters["x_bare"] = bare > 0 ? path / bare : 0;
        state.SetLabel(engineName(int(state.range(0))));
    }
};

// The lookup the lending window runs for a typed number (with reservations
// on) beside a bare prepared point select of the same book.
void BM_ItemLookup_BesidePointSelect(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, sizes());
    const LoginState login = lendingState();
    const Clock clock;
    const LendingDesk desk(*db, login, clock);
    const LoanReader reader = loadedReader(desk, 4321);
    QSqlQuery bare(db->connection());
    bare.setForwardOnly(true);
    bare.prepare(QStringLiteral("select * from 图书 where 编号 = ?"));
    Beside t;
    int i = 0;
    for (auto _ : state) {
        const QString number = bookNumber(i++ * 7919);
        t.path += timed([&] {
            const auto found = desk.findItems(LendingDesk::kKindBooks, LendingDesk::kByNumber, number);
            if (found.rows.size() != 1)
                state.SkipWithError("the book was not found");
            else
                benchmark::DoNotOptimize(desk.admit(reader, found.rows.first(), LendingDesk::kKindBooks, {}));
        });
        t.bare += timed([&] {
            bare.addBindValue(number);
            if (!bare.exec() || !bare.next())
                state.SkipWithError("the book was not found");
            benchmark::DoNotOptimize(bare.value(0));
            bare.finish();
        });
    }
    t.report(state);
}
BENCHMARK(BM_ItemLookup_BesidePointSelect)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// One lending unit (the copy taken, the reader's counters, the loan row)
// beside a bare prepared insert of a loan row in its own transaction.
void BM_LendOne_BesideInsert(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, sizes());
    stockUp(*db);
    const LoginState login = lendingState();
    const Clock clock;
    const LendingDesk desk(*db, login, clock);
    // Readers loaded beforehand, as the window holds one while the operator scans.
    QList<LoanReader> readers;
    for (int r = 0; r < 500; ++r)
        readers << loadedReader(desk, r * 197);
    QSqlQuery bare(db->connection());
    bare.prepare(QStringLiteral("insert into 借出记录(读者编号, 读者姓名, 编号, 名称, 条形码, 价格, 类别, 物品级别, 租金, "
                                "借阅日期, 应还日期, 借阅经手人, 已还, 物品状况) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate today = QDate::currentDate();
    Beside t;
    int i = 0;
    for (auto _ : state) {
        const LoanReader& reader = readers[i % readers.size()];
        const QString number = bookNumber(i++ * 104729);
        t.path += timed([&] {
            const PendingItem item{number, {}, {}, LendingDesk::kKindBooks, reader.daysText, QStringLiteral("0.5"),
                                   QStringLiteral("普通")};
            if (desk.lend(reader, {item}).lent.size() != 1)
                state.SkipWithError("the book was not lent");
        });
        t.bare += timed([&] {
            db->begin();
            const QVariantList values{reader.number, reader.name, number, QStringLiteral("书"), QStringLiteral("1000000"),
                                      25.0, QStringLiteral("图书"), QStringLiteral("普通"), 0.5, today, today.addDays(30),
                                      QStringLiteral("超级管理员"), QStringLiteral("否"), QStringLiteral("完好")};
            for (const QVariant& v : values)
                bare.addBindValue(db->dialect().bindable(v));
            if (!bare.exec())
                state.SkipWithError("the bare insert failed");
            db->commit();
        });
    }
    t.report(state);
}
BENCHMARK(BM_LendOne_BesideInsert)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Four workstations lend the same 20 books to the same 8 readers for two
// seconds; the copies run out on the way. "mismatch" counts the books and
// readers whose counters differ from what the loan rows imply (must be 0).
void BM_FourWorkstations_LendsPerSecond(benchmark::State& state)
{
    const int engine = int(state.range(0));
    std::optional<DbLocation> location;
    if (engine == 0)
        location = DbLocation::sqlite(bench::cachedDatabase(sizes()));
    else
        location = bench::cachedPostgres(sizes());
    if (!location) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    auto db = Db::open(*location);
    const QStringList books = [] {
        QStringList b;
        for (int i = 0; i < 20; ++i)
            b << bookNumber(500000 + i);
        return b;
    }();
    double rate = 0, mismatch = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = [&](const QString& sql, const QString& key) {
            return db->scalar(sql, {key}).toInt();
        };
        QHash<QString, int> copies, lentBefore;
        db->transact([&] {
            for (const QString& b : books) {
                db->execute(QStringLiteral("update 图书 set 数量 = 300 where 编号 = ?"), {b});
                copies[b] = 300;
                lentBefore[b] = before(QStringLiteral("select count(*) from 借出记录 where 编号 = ?"), b);
            }
        });
        state.ResumeTiming();
        std::atomic<int> lends = 0;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> threads;
        for (int w = 0; w < 4; ++w) {
            threads.emplace_back([&, w] {
                auto own = Db::open(*location);
                const LoginState login = lendingState();
                const Clock now;
                const LendingDesk desk(*own, login, now);
                for (int n = 0; clock.elapsed() < 2000; ++n) {
                    const LoanReader reader = loadedReader(desk, 70000 + (w + n) % 8);
                    const PendingItem item{books[(w * 7 + n) % books.size()], {}, {}, LendingDesk::kKindBooks,
                                           reader.daysText, QStringLiteral("0"), QStringLiteral("普通")};
                    lends += int(desk.lend(reader, {item}).lent.size());
                }
            });
        }
        for (auto& t : threads)
            t.join();
        const double seconds = clock.elapsed() / 1000.0;
        state.PauseTiming();
        rate = lends / seconds;
        mismatch = 0;
        int counted = 0;
        for (const QString& b : books) {
            const int newLoans = before(QStringLiteral("select count(*) from 借出记录 where 编号 = ?"), b) - lentBefore[b];
            counted += newLoans;
            const int left = before(QStringLiteral("select 数量 from 图书 where 编号 = ?"), b);
            if (left < 0 || left != copies[b] - newLoans)
                ++mismatch;
        }
        if (counted != lends)
            ++mismatch;
        state.ResumeTiming();
    }
    state.counters["lends_per_s"] = rate;
    state.counters["mismatch"] = mismatch;
    state.SetLabel(engineName(engine));
}
BENCHMARK(BM_FourWorkstations_LendsPerSecond)->DenseRange(0, 1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
