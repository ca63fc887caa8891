// The list grid over 1,000,000 books on both engines (argument 0: SQLite,
// 1: PostgreSQL), each figure beside the bare statement doing the same work
// in the same run (counter x_bare = grid / bare), and each painted figure
// also beside the bare statement's rows shown and painted once in a plain
// QTableView of the same size (counter x_painted; what the grid itself adds):
//   first rows painted        vs  select * from 图书 limit 50
//   sort on an indexed column vs  the same statement ordered by that column
//   jump to the last row      vs  the keyset query for the last rows
//   contains of 3+ characters vs  the bare FTS5 / pg_trgm query (x_ordered: the same in the list's order)
//   sorted export to .xlsx    vs  the statement read into libxlsxwriter's constant-memory mode
//   rows read for a print     vs  the statement read
// and the reader list of 10,000 readers scrolled to the end, with and
// without 200 KB photographs (peak memory in MB).
#include "BareExport.h"
#include "BareTable.h"
#include "BenchData.h"
#include "BenchRatio.h"

#include "db/Db.h"
#include "readers/Readers.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridHeader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>

using namespace shelvar;

namespace {

constexpr int kBooks = 1000000;
const QString kContains = QStringLiteral("红楼梦 12");


// Mean seconds of each bare statement, by name and engine, set by the BM_Bare benchmarks.
std::map<std::pair<QString, int>, double> g_bare;

double secondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times f as this iteration's time (the benchmarks use manual time, so that
// set-up between iterations stays out of the figures).
benchmark::State* g_state = nullptr;

template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    const double seconds = secondsOf(start);
    if (g_state)
        g_state->SetIterationTime(seconds);
    return seconds;
}

struct Timing {
    explicit Timing(benchmark::State& state) { g_state = &state; }
    ~Timing() { g_state = nullptr; }
};

void setBare(benchmark::State& state, const QString& name, double total)
{
    g_bare[{name, int(state.range(0))}] = total / double(state.iterations());
}

const QString kPainted = QStringLiteral(" painted");

// x_bare against the bare statement; x_painted, for a painted figure, against
// the same statement's rows painted in a plain table.
const QString kOrdered = QStringLiteral(" ordered");

// x_bare against the bare statement; x_ordered against the same statement in
// the list's order where one was measured; x_painted, for a painted figure,
// against the same statement's rows painted in a plain table.
void reportAgainst(benchmark::State& state, const QString& bare, double total, bool painted = false)
{
    const auto ratio = [&](const char* counter, const QString& name) {
        const auto it = g_bare.find({name, int(state.range(0))});
        if (it != g_bare.end() && it->second > 0 && state.iterations() > 0)
            state.counters[counter] = total / double(state.iterations()) / it->second;
    };
    ratio("x_bare", bare);
    ratio("x_ordered", bare + kOrdered);
    if (painted)
        ratio("x_painted", bare + kPainted);
}

#define NEED_DB(state) SHELVAR_BENCH_DB(state, (bench::Sizes{kBooks, 0, 0}))

void bareStatement(benchmark::State& state, const QString& name, const QString& sql, const QVariantList& params = {})
{
    NEED_DB(state);
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    double total = 0;
    for (auto _ : state)
        total += timed([&] { benchmark::DoNotOptimize(bench::readAllRows(q, params, *db)); });
    setBare(state, name, total);
}

// The bare statement's rows shown and painted in a plain table of the grid's
// size: a new table each time (newWindow), else one table shown again.
void paintedBaseline(benchmark::State& state, const QString& name, const QString& sql, const QVariantList& params,
                     bool newWindow, bool atEnd = false)
{
    NEED_DB(state);
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    auto kept = std::make_unique<bench::BareTable>(1000, 700);
    double total = 0;
    for (auto _ : state) {
        total += timed([&] {
            if (newWindow)
                kept = std::make_unique<bench::BareTable>(1000, 700);
            for (const QVariant& p : params)
                q.addBindValue(p);
            kept->showRows(q, atEnd);
        });
        if (kept->rows.rowCount() == 0)
            state.SkipWithError("no rows");
    }
    setBare(state, name + kPainted, total);
}

void paintNow(DataGrid& grid)
{
    grid.view()->viewport()->repaint();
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

std::unique_ptr<DataGrid> bookGrid(Db& db)
{
    auto grid = std::make_unique<DataGrid>(db);
    grid->resize(1000, 700);
    grid->setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
    grid->useTextIndexOf(QStringLiteral("图书"), QStringLiteral("编号"));
    grid->setSummaries({{QStringLiteral("编号"), GridSummary::Kind::Count},
                        {QStringLiteral("价格"), GridSummary::Kind::Sum, GridFormat::Money}});
    return grid;
}

// The whole catalogue in a new grid, shown and painted.
std::unique_ptr<DataGrid> shownCatalogue(Db& db)
{
    auto grid = bookGrid(db);
    grid->setQuery(QStringLiteral("select * from 图书"));
    bench::showExposed(*grid);
    return grid;
}

// ---- first rows -----------------------------------------------------------

void BM_Bare_Select50(benchmark::State& state)
{
    Timing timing(state);
    bareStatement(state, QStringLiteral("select50"), QStringLiteral("select * from 图书 limit 50"));
}

void BM_Painted_Select50(benchmark::State& state)
{
    Timing timing(state);
    paintedBaseline(state, QStringLiteral("select50"), QStringLiteral("select * from 图书 limit 50"), {}, true);
}

// A new grid bound to the whole catalogue with count and price total in its
// footer, shown and painted (the totals follow after the first paint).
void BM_Grid_FirstRowsShown(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    double total = 0;
    for (auto _ : state) {
        std::unique_ptr<DataGrid> grid;
        total += timed([&] {
            grid = shownCatalogue(*db);
        });
        if (grid->rowCount() != kBooks)
            state.SkipWithError("wrong row count");
    }
    reportAgainst(state, QStringLiteral("select50"), total, true);
}

// The same without a widget: the model's first page alone, count to follow.
void BM_Model_FirstPage(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    double total = 0;
    for (auto _ : state) {
        DataGridModel model(*db);
        model.setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
        model.setSummaries({{QStringLiteral("编号"), GridSummary::Kind::Count}});
        total += timed([&] { model.setQuery(QStringLiteral("select * from 图书")); });
    }
    reportAgainst(state, QStringLiteral("select50"), total);
}

// ---- sort on an indexed column ----------------------------------------------

void BM_Bare_SortedIndexed50(benchmark::State& state)
{
    Timing timing(state);
    bareStatement(state, QStringLiteral("sorted50"), QStringLiteral("select * from 图书 order by 入库时间 limit 50"));
}

void BM_Painted_SortedIndexed50(benchmark::State& state)
{
    Timing timing(state);
    paintedBaseline(state, QStringLiteral("sorted50"), QStringLiteral("select * from 图书 order by 入库时间 limit 50"), {},
                    false);
}

// A click on the header (ascending, descending, ...) until the sorted rows are painted.
void BM_Grid_HeaderSortIndexed(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    auto grid = shownCatalogue(*db);
    double total = 0;
    for (auto _ : state) {
        total += timed([&] {
            clickHeader(*grid, QStringLiteral("入库时间"));
            paintNow(*grid);
        });
    }
    if (grid->sortField() != QStringLiteral("入库时间"))
        state.SkipWithError("the click did not sort");
    reportAgainst(state, QStringLiteral("sorted50"), total, true);
}

// The model alone: the sorted first page read again.
void BM_Model_SortIndexed(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    DataGridModel model(*db);
    model.setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
    model.setQuery(QStringLiteral("select * from 图书"));
    double total = 0;
    bool descending = false;
    for (auto _ : state) {
        total += timed([&] { model.setSort(QStringLiteral("入库时间"), descending ? Qt::DescendingOrder : Qt::AscendingOrder); });
        descending = !descending;
    }
    reportAgainst(state, QStringLiteral("sorted50"), total);
}

// ---- jump to the end ----------------------------------------------------------

void BM_Bare_KeysetLast50(benchmark::State& state)
{
    Timing timing(state);
    bareStatement(state, QStringLiteral("last50"), QStringLiteral("select * from 图书 order by 编号 desc limit 50"));
}

void BM_Painted_KeysetLast50(benchmark::State& state)
{
    Timing timing(state);
    paintedBaseline(state, QStringLiteral("last50"), QStringLiteral("select * from 图书 order by 编号 desc limit 50"), {},
                    false, true);
}

// Ctrl+End on a list whose count has arrived: the last rows painted.
void BM_Grid_JumpToEnd(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    double total = 0;
    for (auto _ : state) {
        auto grid = shownCatalogue(*db);
        grid->rowCount();
        // The view lays the million rows out once the count has arrived, as
        // the window does in its event loop before the operator jumps.
        QApplication::processEvents();
        total += timed([&] {
            benchmark::DoNotOptimize(grid->value(kBooks - 1, QStringLiteral("编号")));
            grid->view()->scrollToBottom();
            paintNow(*grid);
        });
        if (grid->value(kBooks - 1, QStringLiteral("编号")).toString() != QStringLiteral("B00999999"))
            state.SkipWithError("wrong last row");
    }
    reportAgainst(state, QStringLiteral("last50"), total, true);
}

// The model alone: the last row read once the count is known.
void BM_Model_JumpToEnd(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    double total = 0;
    for (auto _ : state) {
        DataGridModel model(*db);
        model.setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
        model.setQuery(QStringLiteral("select * from 图书"));
        model.totalRowCount();
        QVariant last;
        total += timed([&] { last = model.value(kBooks - 1, 0); });
        if (last.toString() != QStringLiteral("B00999999"))
            state.SkipWithError("wrong last row");
    }
    reportAgainst(state, QStringLiteral("last50"), total);
}

// ---- contains search ----------------------------------------------------------

// The bare FTS5 / pg_trgm statement of the contains search and its value;
// ordered, the same rows in the list's order (every match read, then the first 50).
std::pair<QString, QVariantList> bareContains(int engine, bool ordered = false)
{
    const QString order = ordered ? QStringLiteral(" order by 编号") : QString();
    if (engine == 0)
        return {QStringLiteral("select * from 图书 where rowid in (select rowid from 图书_fts where 名称 match ?)") + order
                    + QStringLiteral(" limit 50"),
                {Dialect::textIndexPattern(kContains)}};
    return {QStringLiteral("select * from 图书 where 名称 ilike ?") + order + QStringLiteral(" limit 50"),
            {Dialect::containsPattern(kContains)}};
}

void BM_Bare_Contains(benchmark::State& state)
{
    Timing timing(state);
    const auto [sql, params] = bareContains(int(state.range(0)));
    bareStatement(state, QStringLiteral("contains"), sql, params);
}

void BM_Bare_ContainsOrdered(benchmark::State& state)
{
    Timing timing(state);
    const auto [sql, params] = bareContains(int(state.range(0)), true);
    bareStatement(state, QStringLiteral("contains") + kOrdered, sql, params);
}

void BM_Painted_Contains(benchmark::State& state)
{
    Timing timing(state);
    const auto [sql, params] = bareContains(int(state.range(0)));
    paintedBaseline(state, QStringLiteral("contains"), sql, params, false);
}

// A title filter typed into the header's popup until the found rows are painted.
void BM_Grid_Contains(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    auto grid = shownCatalogue(*db);
    double total = 0;
    for (auto _ : state) {
        total += timed([&] {
            grid->setFilter(QStringLiteral("名称"), GridFilter::contains(kContains));
            paintNow(*grid);
        });
        state.PauseTiming();
        grid->clearFilters();
        state.ResumeTiming();
    }
    reportAgainst(state, QStringLiteral("contains"), total, true);
}

// The model alone: the filtered first page.
void BM_Model_Contains(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    DataGridModel model(*db);
    model.setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
    model.addTextIndex({QStringLiteral("图书"), QStringLiteral("编号"), QStringLiteral("编号"), {QStringLiteral("名称")}});
    model.setQuery(QStringLiteral("select * from 图书"));
    double total = 0;
    for (auto _ : state) {
        total += timed([&] { model.setFilter(QStringLiteral("名称"), GridFilter::contains(kContains)); });
        state.PauseTiming();
        model.clearFilters();
        state.ResumeTiming();
    }
    reportAgainst(state, QStringLiteral("contains"), total);
}

// ---- sorted export ------------------------------------------------------------

long rssKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Forgets the peak so far: VmHWM restarts from the current size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_Bare_ExportSorted(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = rssKb("VmRSS:");
        total += timed([&] {
            QSqlQuery q(db->connection());
            q.setForwardOnly(true);
            q.exec(QStringLiteral("select * from 图书 order by 入库时间"));
            bench::writeBareXlsx(q, dir.filePath("bare.xlsx"));
        });
        state.counters["peak_MB_over_start"] = double(rssKb("VmHWM:") - before) / 1024.0;
    }
    setBare(state, QStringLiteral("export"), total);
}

void BM_Grid_ExportSorted(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    QTemporaryDir dir;
    auto grid = bookGrid(*db);
    grid->setQuery(QStringLiteral("select * from 图书"));
    grid->sortBy(QStringLiteral("入库时间"));
    grid->rowCount();
    double total = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = rssKb("VmRSS:");
        qint64 written = 0;
        QString error;
        total += timed([&] {
            written = writeGridToXlsx(*grid->model(), dir.filePath("grid.xlsx"), {}, {}, &error);
        });
        state.counters["peak_MB_over_start"] = double(rssKb("VmHWM:") - before) / 1024.0;
        if (written != kBooks)
            state.SkipWithError("wrong number of rows written");
    }
    reportAgainst(state, QStringLiteral("export"), total);
}

// ---- rows read for a print ----------------------------------------------------

// One class of the catalogue (2,000 books), as a printed list would hold.
void BM_Bare_PrintRows(benchmark::State& state)
{
    Timing timing(state);
    bareStatement(state, QStringLiteral("print"), QStringLiteral("select * from 图书 where 分类号 = ? order by 编号"),
                  {QStringLiteral("TP7")});
}

void BM_Grid_PrintRows(benchmark::State& state)
{
    Timing timing(state);
    NEED_DB(state);
    auto grid = bookGrid(*db);
    grid->setQuery(QStringLiteral("select * from 图书"));
    grid->setFilter(QStringLiteral("分类号"), GridFilter::equals(QStringLiteral("TP7")));
    double total = 0;
    for (auto _ : state) {
        qint64 rows = 0;
        total += timed([&] { rows = grid->model()->readAll().size(); });
        if (rows != 2000)
            state.SkipWithError("wrong number of rows");
    }
    reportAgainst(state, QStringLiteral("print"), total);
}

// ---- reader list with photographs ---------------------------------------------

// The reader list over 10,000 readers opened and read to its last row
// (argument: bytes of each photograph); the peak memory the list added.
void BM_ReaderListScrolledToEnd(benchmark::State& state)
{
    Timing timing(state);
    const int photoBytes = int(state.range(0));
    static auto* dbs = new std::map<int, std::unique_ptr<Db>>;
    auto& db = (*dbs)[photoBytes];
    if (!db)
        db = Db::open(DbLocation::sqlite(bench::cachedDatabase({0, 10000, 0, photoBytes})));
    for (auto _ : state) {
        resetPeak();
        const long before = rssKb("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        DataGrid grid(*db);
        grid.resize(1000, 700);
        grid.setKeyField(QStringLiteral("读者编号"));
        grid.setQuery(ReaderSearch::allReadersSql());
        grid.show();
        // Every cell of every row asked for, as a view scrolled over them asks.
        const int rows = grid.rowCount();
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < grid.model()->columnCount(); ++c)
                benchmark::DoNotOptimize(grid.model()->index(row, c).data());
        }
        grid.view()->scrollToBottom();
        paintNow(grid);
        state.SetIterationTime(secondsOf(start));
        state.counters["peak_MB_over_start"] = double(rssKb("VmHWM:") - before) / 1024.0;
    }
}

} // namespace

#define BOTH_ENGINES ->Arg(0)->Arg(1)->UseManualTime()
BENCHMARK(BM_Bare_Select50) BOTH_ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Painted_Select50) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_FirstRowsShown) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Model_FirstPage) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_SortedIndexed50) BOTH_ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Painted_SortedIndexed50) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_HeaderSortIndexed) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Model_SortIndexed) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_KeysetLast50) BOTH_ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Painted_KeysetLast50) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_JumpToEnd) BOTH_ENGINES->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Model_JumpToEnd) BOTH_ENGINES->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Bare_Contains) BOTH_ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare_ContainsOrdered) BOTH_ENGINES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Painted_Contains) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_Contains) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Model_Contains) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_PrintRows) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_PrintRows) BOTH_ENGINES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_ExportSorted) BOTH_ENGINES->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Grid_ExportSorted) BOTH_ENGINES->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReaderListScrolledToEnd)->Arg(0)->Arg(200 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
