// The list grid over 1,000,000 books: time until the first rows are painted
// and time for a header click that sorts, each beside the bare query that
// reads 50 rows, measured in the same run (x_bare is the ratio; x_bare_sorted
// compares a sort with the bare query sorted by the same unindexed column).
#include "BenchData.h"

#include "db/Db.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridHeader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace shelvar;

namespace {

constexpr int kBooks = 1000000;

Db& benchDb()
{
    static std::unique_ptr<Db> db =
        Db::open(DbLocation::sqlite(bench::cachedDatabase({kBooks, 0, 0})));
    return *db;
}

// Mean seconds of one bare read and of one bare sorted read, set by the first two benchmarks.
double g_bareSeconds = 0;
double g_bareSortedSeconds = 0;

void reportAgainstBare(benchmark::State& state, double totalSeconds)
{
    if (g_bareSeconds > 0 && state.iterations() > 0)
        state.counters["x_bare"] = totalSeconds / double(state.iterations()) / g_bareSeconds;
}

double secondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void readRows(QSqlQuery& q)
{
    if (!q.exec())
        throw DbError(QStringLiteral("bare query failed"));
    int rows = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(0));
        ++rows;
    }
    benchmark::DoNotOptimize(rows);
}

void BM_BareSelect50(benchmark::State& state)
{
    QSqlQuery q(benchDb().connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select * from 图书 limit 50"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        readRows(q);
        total += secondsOf(start);
    }
    g_bareSeconds = total / double(state.iterations());
}

// The same rows sorted by an unindexed column, for scale: what the engine alone needs.
void BM_BareSortedSelect50(benchmark::State& state)
{
    QSqlQuery q(benchDb().connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select * from 图书 order by 名称 limit 50"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        readRows(q);
        total += secondsOf(start);
    }
    g_bareSortedSeconds = total / double(state.iterations());
    reportAgainstBare(state, total);
}

void paintNow(DataGrid& grid)
{
    grid.view()->viewport()->repaint();
}

// A new grid bound to the whole catalogue, shown and painted.
void BM_GridFirstRowsShown(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DataGrid grid(benchDb());
        grid.resize(1000, 700);
        grid.setSummaries({{"编号", GridSummary::Kind::Count}});
        grid.setQuery(QStringLiteral("select * from 图书"));
        grid.show();
        paintNow(grid);
        total += secondsOf(start);
        if (grid.rowCount() != kBooks)
            state.SkipWithError("wrong row count");
    }
    reportAgainstBare(state, total);
}

void clickHeader(DataGrid& grid, const QString& field)
{
    QWidget* target = grid.header()->viewport();
    const QPointF at(grid.header()->sectionViewportPosition(grid.model()->columnOf(field)) + 8,
                     grid.header()->height() / 2.0);
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// A click on a header (ascending, descending, ...) until the sorted rows are painted.
void sortByClick(benchmark::State& state, const QString& field, bool sameAsBareSorted)
{
    DataGrid grid(benchDb());
    grid.resize(1000, 700);
    grid.setQuery(QStringLiteral("select * from 图书"));
    grid.show();
    paintNow(grid);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        clickHeader(grid, field);
        paintNow(grid);
        total += secondsOf(start);
    }
    if (grid.sortField() != field)
        state.SkipWithError("the click did not sort");
    reportAgainstBare(state, total);
    if (sameAsBareSorted && g_bareSortedSeconds > 0 && state.iterations() > 0)
        state.counters["x_bare_sorted"] = total / double(state.iterations()) / g_bareSortedSeconds;
}

void BM_GridHeaderSortUnindexed(benchmark::State& state)
{
    sortByClick(state, QStringLiteral("名称"), true);
}

void BM_GridHeaderSortIndexed(benchmark::State& state)
{
    sortByClick(state, QStringLiteral("入库时间"), false);
}

} // namespace

BENCHMARK(BM_BareSelect50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSortedSelect50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFirstRowsShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridHeaderSortUnindexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridHeaderSortIndexed)->Unit(benchmark::kMillisecond);
