// The statistics on a large library on both engines (second argument: 0
// SQLite, 1 PostgreSQL): the inventory figures and the borrowing charts as
// the windows compute them, each beside its bare aggregate statements run
// through a prepared QSqlQuery in the same run.
#include "BenchData.h"

#include "db/Db.h"
#include "stats/Statistics.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

// One fixed set of sizes is passed to sharedDatabase by both benchmarks, so each figure and its
// bare statements are measured on databases of the same sizes.
const bench::Sizes kSizes{1000000, 100000, 2000000};
// kFrom and kTo reach Statistics::range directly and reach the bare range statements through
// rangeParams, so both sides count over the same period.
const QDate kFrom(2020, 1, 1);
const QDate kTo(2020, 7, 1);

// The values double as the first benchmark argument (0 to 3) and as indexes into kNames, so the
// two must keep the same order.
enum Figure { Totals, Range, BookChart, ReaderChart };
const char* const kNames[] = {"totals", "range", "book chart", "reader chart"};

// The label is built from the figure's name and the engine, for example figure 2 on engine 1 gives
// "book chart postgres".
QString label(int figure, int engine)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kNames[figure]), QLatin1String(engine == 0 ? "sqlite" : "postgres"));
}

// The statements the figure stands for, written plainly.
QList<std::pair<QString, QVariantList>> bareStatements(const Db& db, int figure)
{
    // The range statements bind r whole, and the rent sum takes r[0] and r[1] after its own flag,
    // so r must hold at least the two bounds.
    const QVariantList r = Statistics::rangeParams(kFrom, kTo);
    const bool server = db.kind() == DbEngine::Postgres;
    // PostgreSQL limits the bars to 12% of the table's rows, rounded up, so 100000 readers give
    // 12000 rows; SQLite uses a fixed limit of 12. The table name is substituted twice on the
    // server.
    auto top = [server](const char* label, const char* value, const char* table) {
        return server ? QStringLiteral("select %1, %2 from %3 order by %2 desc limit (select ceil(count(*) * 0.12) from %3)")
                            .arg(QString::fromUtf8(label), QString::fromUtf8(value), QString::fromUtf8(table))
                      : QStringLiteral("select %1, %2 from %3 order by %2 desc limit 12")
                            .arg(QString::fromUtf8(label), QString::fromUtf8(value), QString::fromUtf8(table));
    };
    // ReaderChart and any other figure value fall to the default branch, matching the loop in
    // BM_Statistics.
    switch (figure) {
    case Totals:
        // Totals runs seven aggregates; only the outstanding-loan count binds a value.
        return {{QStringLiteral("select count(编号) from 图书"), {}},
                {QStringLiteral("select count(编号) from 期刊"), {}},
                {QStringLiteral("select count(读者编号) from 读者库"), {}},
                {QStringLiteral("select count(id) from 借出记录 where 已还=?"), {QStringLiteral("否")}},
                {QStringLiteral("select count(id) from 借出记录"), {}},
                {QStringLiteral("select sum(数量) from 图书"), {}},
                {QStringLiteral("select sum(数量) from 期刊"), {}}};
    case Range:
        return {{QStringLiteral("select count(id) from 借出记录 where 借阅日期>=? and 借阅日期<=?"), r},
                {QStringLiteral("select count(id) from 借出记录 where 归还日期>=? and 归还日期<=?"), r},
                {QStringLiteral("select count(编号) from 图书 where 入库时间>=? and 入库时间<=?"), r},
                {QStringLiteral("select count(编号) from 期刊 where 入库时间>=? and 入库时间<=?"), r},
                {QStringLiteral("select count(读者编号) from 读者库 where 登记日期>=? and 登记日期<=?"), r},
                {QStringLiteral("select sum(实际租金) from 借出记录 where 已还=? and 归还日期>=? and 归还日期<=?"),
                 {QStringLiteral("是"), r[0], r[1]}}};
    case BookChart:
        return {{top("名称", "借出次数", "图书"), {}}};
    default:
        return {{top("读者姓名", "累计借阅次数", "读者库"), {}}};
    }
}

// range(0) selects the figure and range(1) the engine, so both benchmarks read their arguments the
// same way.
void BM_Statistics(benchmark::State& state)
{
    const int figure = int(state.range(0));
    Db* db = bench::sharedDatabase(int(state.range(1)), kSizes);
    // A null database means the engine could not be reached, so the run is skipped with a hint
    // rather than timed.
    if (!db) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    for (auto _ : state) {
        switch (figure) {
        case Totals: benchmark::DoNotOptimize(Statistics::totals(*db)); break;
        case Range: benchmark::DoNotOptimize(Statistics::range(*db, kFrom, kTo)); break;
        case BookChart: benchmark::DoNotOptimize(Statistics::chartBars(*db, BorrowChartKind::books())); break;
        default: benchmark::DoNotOptimize(Statistics::chartBars(*db, BorrowChartKind::readers())); break;
        }
    }
    state.SetLabel(label(figure, int(state.range(1))).toStdString());
}
// Four figures times two engines give eight runs, each timed for at least two seconds.
BENCHMARK(BM_Statistics)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Baseline_BareStatements(benchmark::State& state)
{
    const int figure = int(state.range(0));
    Db* db = bench::sharedDatabase(int(state.range(1)), kSizes);
    if (!db) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    // The statement list is built once, before the timed loop, so only the queries themselves are
    // measured.
    const auto statements = bareStatements(*db, figure);
    for (auto _ : state) {
        for (const auto& [sql, params] : statements) {
            // A new query is prepared on every pass, so preparing is timed as part of each
            // statement.
            QSqlQuery q(db->connection());
            q.setForwardOnly(true);
            q.prepare(sql);
            for (const QVariant& p : params)
                q.addBindValue(db->dialect().bindable(p));
            q.exec();
            // Every row is read so that the chart statements pay for their whole result, not just
            // the first row.
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
    }
    state.SetLabel(label(figure, int(state.range(1))).toStdString());
}
BENCHMARK(BM_Baseline_BareStatements)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
