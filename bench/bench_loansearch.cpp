// The loan history search on 2,000,000 loans (SHELVAR_BENCH_LOANS sets
// another count) on both engines (second argument: 0 SQLite, 1 PostgreSQL),
// by reader, by item and by lending-date range, and the whole history the
// window lists when it opens. Each statement the search
// builds is run through the list grid as the window shows it (the first page,
// the footer totals left for after the first paint) beside the same work done
// by the bare statement in the same run; the footer totals are measured apart,
// beside their bare aggregate.
#include "BenchData.h"
#include "BenchRatio.h"

#include "admin/LoanRecords.h"
#include "db/Db.h"
#include "widgets/DataGrid.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

const bench::Sizes& sizes()
{
    static const bench::Sizes s{10000, 100000, qEnvironmentVariableIntValue("SHELVAR_BENCH_LOANS") > 0
                                                   ? qEnvironmentVariableIntValue("SHELVAR_BENCH_LOANS")
                                                   : 2000000};
    return s;
}

// The generator lends from 2019-01-01 over 2,500 days.
const QDate kFrom(2021, 9, 1);

LoanQuery search(int which)
{
    LoanConditions c;
    switch (which) {
    case 0: c.读者编号 = QStringLiteral("R0054321"); break;
    case 1: c.编号 = QStringLiteral("B00001234"); break;
    case 2: c.lent = std::pair{kFrom, kFrom.addDays(30)}; break;
    default: return {LoanRecords::listSql(), {}, {}}; // the list on opening
    }
    return LoanRecords::build(c);
}

const char* caseName(int which)
{
    static const char* const names[] = {"by reader", "by item", "by lending dates", "all (opening)"};
    return names[which];
}

void label(benchmark::State& state)
{
    state.SetLabel(QStringLiteral("%1 %2 loans %3")
                       .arg(QLatin1String(caseName(int(state.range(0)))))
                       .arg(sizes().loans)
                       .arg(QLatin1String(state.range(1) == 0 ? "sqlite" : "postgres"))
                       .toStdString());
}

// The window's footer.
const QList<GridSummary> kSummaries{{QStringLiteral("价格"), GridSummary::Kind::Sum, GridFormat::Money},
                                    {QStringLiteral("租金"), GridSummary::Kind::Sum, GridFormat::Integer},
                                    {QStringLiteral("赔偿金额"), GridSummary::Kind::Sum, GridFormat::Integer},
                                    {QStringLiteral("实际租金"), GridSummary::Kind::Sum, GridFormat::Money},
                                    {QStringLiteral("罚金"), GridSummary::Kind::Sum, GridFormat::Money},
                                    {QStringLiteral("id"), GridSummary::Kind::Count, GridFormat::Integer}};

void BM_LoanSearch_Grid(benchmark::State& state)
{
    Db* db = bench::caseDatabase(state, sizes());
    if (!db)
        return;
    const LoanQuery q = search(int(state.range(0)));
    DataGrid grid(*db);
    grid.setKeyField(QStringLiteral("id"));
    grid.setSummaries(kSummaries);
    for (auto _ : state) {
        grid.setQuery(q.sql, q.params);
        if (grid.model()->rowCount() < 1 || grid.model()->totalsKnown())
            state.SkipWithError("no loan found, or the totals held up the first page");
        benchmark::DoNotOptimize(grid.value(0, QStringLiteral("名称")));
    }
    label(state);
}
BENCHMARK(BM_LoanSearch_Grid)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same first page: the statement in the grid's order (the key), limited
// to the grid's page, every value of every row read.
void BM_Baseline_FirstPage(benchmark::State& state)
{
    Db* db = bench::caseDatabase(state, sizes());
    if (!db)
        return;
    const LoanQuery q = search(int(state.range(0)));
    QSqlQuery query(db->connection());
    query.setForwardOnly(true);
    query.prepare(q.sql + QStringLiteral(" order by id") + db->dialect().limit(DataGridModel::kPageSize));
    for (auto _ : state) {
        // Every column, as the grid reads every column of its page.
        if (bench::readAllRows(query, q.params, *db) < 1)
            state.SkipWithError("no loan found");
    }
    label(state);
}
BENCHMARK(BM_Baseline_FirstPage)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// The footer: the count and the five sums, read after the first paint.
void BM_LoanSearch_Totals(benchmark::State& state)
{
    Db* db = bench::caseDatabase(state, sizes());
    if (!db)
        return;
    const LoanQuery q = search(int(state.range(0)));
    DataGrid grid(*db);
    grid.setKeyField(QStringLiteral("id"));
    grid.setSummaries(kSummaries);
    for (auto _ : state) {
        state.PauseTiming();
        grid.setQuery(q.sql, q.params);
        state.ResumeTiming();
        grid.model()->ensureTotals();
        benchmark::DoNotOptimize(grid.summaryText(QStringLiteral("价格")));
    }
    label(state);
}
BENCHMARK(BM_LoanSearch_Totals)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_Baseline_Totals(benchmark::State& state)
{
    Db* db = bench::caseDatabase(state, sizes());
    if (!db)
        return;
    const LoanQuery q = search(int(state.range(0)));
    const int at = q.sql.indexOf(QStringLiteral(" where "));
    const QString where = at < 0 ? QString() : q.sql.mid(at);
    QSqlQuery query(db->connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select count(*), sum(价格), sum(租金), sum(赔偿金额), sum(实际租金), sum(罚金) from 借出记录")
                  + where);
    for (auto _ : state) {
        for (const QVariant& p : q.params)
            query.addBindValue(db->dialect().bindable(p));
        query.exec();
        query.next();
        benchmark::DoNotOptimize(query.value(1));
        query.finish();
    }
    label(state);
}
BENCHMARK(BM_Baseline_Totals)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
