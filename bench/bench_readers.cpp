// Reader search on 1,000,000 readers on both engines (second argument: 0
// SQLite, 1 PostgreSQL): the statement the reader list builds, run through
// the list grid as the window shows it, beside the same statement run bare (a
// prepared select stepping to its first row) in the same run.
#include "BenchData.h"

#include "db/Db.h"
#include "readers/Readers.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

struct SearchCase {
    const char* field;
    const char* value;
    bool exact;
};
const SearchCase kCases[] = {
    {"读者编号", "R0054321", true},  // exact number
    {"读者卡号", "C000054321", true}, // card number, looked up through CardId
    {"读者姓名", "王五5432", false},   // contains: through the trigram index
};

const bench::Sizes kSizes{1000, 1000000, 1000};

const char* engineName(int engine) { return engine == 0 ? "sqlite" : "postgres"; }

void BM_ReaderSearch_Grid(benchmark::State& state)
{
    const SearchCase& c = kCases[state.range(0)];
    Db* found = bench::sharedDatabase(int(state.range(1)), kSizes);
    if (!found) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    Db& db = *found;
    DataGrid grid(db);
    const ReaderQuery q = ReaderSearch(db).build(QString::fromUtf8(c.field), QString::fromUtf8(c.value), c.exact, std::nullopt);
    for (auto _ : state) {
        grid.setQuery(q.sql, q.params);
        if (grid.rowCount() < 1)
            state.SkipWithError("the reader was not found");
        benchmark::DoNotOptimize(grid.value(0, QStringLiteral("读者姓名")));
    }
    state.SetLabel(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.field), QLatin1String(engineName(int(state.range(1))))).toStdString());
}
BENCHMARK(BM_ReaderSearch_Grid)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_Baseline_BareQuery(benchmark::State& state)
{
    const SearchCase& c = kCases[state.range(0)];
    Db* found = bench::sharedDatabase(int(state.range(1)), kSizes);
    if (!found) {
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
        return;
    }
    Db& db = *found;
    const ReaderQuery q = ReaderSearch(db).build(QString::fromUtf8(c.field), QString::fromUtf8(c.value), c.exact, std::nullopt);
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    query.prepare(q.sql);
    for (auto _ : state) {
        for (const QVariant& p : q.params)
            query.addBindValue(db.dialect().bindable(p));
        query.exec();
        if (!query.next())
            state.SkipWithError("the reader was not found");
        benchmark::DoNotOptimize(query.value(1));
        query.finish();
    }
    state.SetLabel(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.field), QLatin1String(engineName(int(state.range(1))))).toStdString());
}
BENCHMARK(BM_Baseline_BareQuery)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
