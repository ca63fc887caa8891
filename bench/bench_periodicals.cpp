// The periodical list (期刊管理) on SHELVAR_BENCH_PERIODICALS issues
// (1,000,000 unless set) on both engines (second argument: 0 SQLite, 1
// PostgreSQL). Each path is measured beside its bare statement in the same
// run (counter x_bare = list / bare):
//   opening the list (window made, first rows painted)  vs  its first 64 rows by 编号
//   contains on 名称, 1, 2 and 3+ characters             vs  the same condition, first 64 by 编号
//   an exact 条形码 search                                vs  the same condition, first 64 by 编号
//   a header sort on 入库时间 of every issue             vs  the sorted first 64
//   转Excel of every issue                                vs  the statement read into libxlsxwriter's
//                                                             constant-memory mode
//   打印条码 over the 名称 3+ search                        vs  the search's rows read and the same sheet rendered
// (the model alone as well for the opening and the searches), and each painted
// figure also beside the bare statement's rows painted in a plain QTableView of
// the window's size (counter x_painted = list / plain table).
#include "BareExport.h"
#include "BareTable.h"
#include "BenchData.h"
#include "BenchRatio.h"

#include "catalogue/BookPrints.h"
#include "catalogue/Periodicals.h"
#include "catalogue/QkSearchUt.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridModel.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

int issueCount()
{
    const int n = qEnvironmentVariableIntValue("SHELVAR_BENCH_PERIODICALS");
    return n > 0 ? n : 1000000;
}

bench::Sizes sizes()
{
    bench::Sizes s;
    s.periodicals = issueCount();
    return s;
}

enum Case { Open, Title1, Title2, Title3, Barcode, HeaderSort, CaseCount };

struct SearchCase {
    const char* field;
    const char* value;
    bool exact;
};
SearchCase searchOf(int c)
{
    switch (c) {
    case Title1: return {"名称", "读", false};
    case Title2: return {"名称", "故事", false};
    case Title3: return {"名称", "故事会 17", false};
    case Barcode: return {"条形码", "5250000", true};
    default: return {"", "", false};
    }
}

const char* caseName(int c)
{
    static const char* names[] = {"open", "名称 1", "名称 2", "名称 3+", "条形码 exact", "header sort"};
    return names[c];
}

// The bare figures by (case, engine): the statement alone, and its rows
// painted in a plain table of the window's size.
bench::BareTimes g_bare;
bench::BareTimes g_painted;

void label(benchmark::State& state)
{
    bench::labelCase(state, caseName(int(state.range(0))), issueCount(), "issues");
}

BookQuery searchQuery(Db& db, int c)
{
    const SearchCase s = searchOf(c);
    return PeriodicalList(db).search(QString::fromUtf8(s.field), QString::fromUtf8(s.value), s.exact);
}

// The statement the bare figure runs for a case.
std::pair<QString, QVariantList> bareStatement(Db& db, int c)
{
    switch (c) {
    case Open:
        return {QStringLiteral("select * from 期刊 order by 编号 limit 64"), {}};
    case HeaderSort:
        return {QStringLiteral("select * from 期刊 order by 入库时间, 编号 limit 64"), {}};
    default: {
        const BookQuery q = searchQuery(db, c);
        return {q.sql + QStringLiteral(" order by 编号 limit 64"), q.params};
    }
    }
}

Db* openDb(benchmark::State& state)
{
    return bench::caseDatabase(state, sizes());
}

void BM_Bare(benchmark::State& state)
{
    Db* db = openDb(state);
    if (!db)
        return;
    const auto [sql, params] = bareStatement(*db, int(state.range(0)));
    bench::timeBareStatement(state, *db, sql, params, g_bare);
    label(state);
}
BENCHMARK(BM_Bare)->ArgsProduct({benchmark::CreateDenseRange(0, CaseCount - 1, 1), {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare statement's rows painted in a plain table: a new table for the
// opening, one table shown again for the searches and the sort.
void BM_Painted(benchmark::State& state)
{
    const int c = int(state.range(0));
    Db* db = openDb(state);
    if (!db)
        return;
    const auto [sql, params] = bareStatement(*db, c);
    bench::timePlainTable(state, *db, sql, params, c == Open, g_painted);
    label(state);
}
BENCHMARK(BM_Painted)->ArgsProduct({benchmark::CreateDenseRange(0, CaseCount - 1, 1), {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// The opening and the searches without a widget: the grid's model alone,
// keyed as the window keys it. Measured before the window, whose totals
// (summed on a connection of their own) would still load the server.
void BM_Model(benchmark::State& state)
{
    const int c = int(state.range(0));
    Db* db = openDb(state);
    if (!db)
        return;
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        DataGridModel model(*db);
        model.setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
        timer.start();
        if (c == Open) {
            model.setQuery(PeriodicalList::allSql());
        } else {
            const BookQuery q = searchQuery(*db, c);
            model.setQuery(q.sql, q.params);
        }
        benchmark::DoNotOptimize(model.value(0, 0));
        timer.stop();
    }
    g_bare.compare(state, timer.total());
    label(state);
}
BENCHMARK(BM_Model)->ArgsProduct({{Open, Title1, Title2, Title3, Barcode}, {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_List(benchmark::State& state)
{
    const int c = int(state.range(0));
    Db* db = openDb(state);
    if (!db)
        return;
    LoginState login;
    login.currentAdmin = QStringLiteral("超级管理员");
    login.qxadddata = login.qxqkxg = login.qxdel = true;
    Clock clock;
    WindowRegistry registry;
    // The window searches and sorts run in, opened once.
    std::unique_ptr<TQkSearchFm> shown;
    if (c != Open) {
        shown = std::make_unique<TQkSearchFm>(*db, login, clock, registry);
        bench::showExposed(*shown);
    }
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        if (c == HeaderSort) {
            shown->grid->clearSort();
            shown->showAllClick();
        }
        timer.start();
        if (c == Open) {
            TQkSearchFm w(*db, login, clock, registry);
            bench::showExposed(w);
            benchmark::DoNotOptimize(w.grid->value(0, QStringLiteral("编号")));
            timer.stop();
            continue; // the window closes outside the figure
        }
        if (c == HeaderSort) {
            shown->grid->sortBy(QStringLiteral("入库时间"));
        } else {
            // As the operator does it: field, value, 精确 or 模糊, 查询.
            const SearchCase s = searchOf(c);
            shown->ComboBox1->setCurrentText(QString::fromUtf8(s.field));
            shown->Edit1->setText(QString::fromUtf8(s.value));
            (s.exact ? shown->RadioButton1 : shown->RadioButton2)->setChecked(true);
            shown->searchClick();
        }
        shown->grid->view()->viewport()->repaint();
        benchmark::DoNotOptimize(shown->grid->value(0, QStringLiteral("编号")));
        timer.stop();
    }
    g_bare.compare(state, timer.total());
    g_painted.compare(state, timer.total(), "x_painted");
    label(state);
}
BENCHMARK(BM_List)->ArgsProduct({benchmark::CreateDenseRange(0, CaseCount - 1, 1), {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- export and print (argument: the engine) ----

LoginState periodicalManager()
{
    LoginState login;
    login.currentAdmin = QStringLiteral("超级管理员");
    login.qxadddata = login.qxqkxg = login.qxdel = true;
    return login;
}

void labelEngine(benchmark::State& state, const char* what)
{
    state.SetLabel(QStringLiteral("%1 %2 on %3 issues")
                       .arg(QString::fromUtf8(what), state.range(0) == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres"))
                       .arg(issueCount())
                       .toStdString());
}

double g_bareExport[2] = {0, 0};
double g_barePrint[2] = {0, 0};

void BM_Bare_Export(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, sizes());
    QTemporaryDir dir;
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        QSqlQuery q(db->connection());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select * from 期刊 order by 编号"));
        if (bench::writeBareXlsx(q, dir.filePath(QStringLiteral("bare.xlsx"))) != issueCount())
            state.SkipWithError("wrong number of rows written");
        timer.stop();
    }
    g_bareExport[state.range(0)] = timer.total() / double(state.iterations());
    labelEngine(state, "export");
}
BENCHMARK(BM_Bare_Export)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The list's own export of every issue, as 转Excel writes it once the file is chosen.
void BM_List_Export(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, sizes());
    const LoginState login = periodicalManager();
    Clock clock;
    WindowRegistry registry;
    TQkSearchFm shown(*db, login, clock, registry);
    bench::showExposed(shown);
    QTemporaryDir dir;
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        QString error;
        timer.start();
        const qint64 written = writeGridToXlsx(*shown.grid->model(), dir.filePath(QStringLiteral("list.xlsx")), {}, {}, &error);
        timer.stop();
        if (written != issueCount())
            state.SkipWithError("wrong number of rows written");
    }
    if (g_bareExport[state.range(0)] > 0)
        state.counters["x_bare"] = timer.total() / double(state.iterations()) / g_bareExport[state.range(0)];
    labelEngine(state, "export");
}
BENCHMARK(BM_List_Export)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Bare_PrintBarcodes(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, sizes());
    const BookQuery q = searchQuery(*db, Title3);
    const QString sheet = periodicalPrintTemplate(PeriodicalPrint::Barcodes);
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        const RecordDataSource rows = RecordDataSource::fromQuery(*db, q.sql + QStringLiteral(" order by 编号"), q.params);
        ReportRenderer renderer(ReportTemplate::load(sheet));
        benchmark::DoNotOptimize(renderer.render(&rows).pageCount());
        timer.stop();
    }
    g_barePrint[state.range(0)] = timer.total() / double(state.iterations());
    labelEngine(state, "打印条码 over 名称 3+");
}
BENCHMARK(BM_Bare_PrintBarcodes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 打印条码 over the list the 名称 3+ search left, up to the sheets ready for the preview.
void BM_List_PrintBarcodes(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, sizes());
    const LoginState login = periodicalManager();
    Clock clock;
    WindowRegistry registry;
    TQkSearchFm shown(*db, login, clock, registry);
    bench::showExposed(shown);
    const SearchCase s = searchOf(Title3);
    shown.ComboBox1->setCurrentText(QString::fromUtf8(s.field));
    shown.Edit1->setText(QString::fromUtf8(s.value));
    shown.searchClick();
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        const auto report = shown.preparePrint(PeriodicalPrint::Barcodes);
        benchmark::DoNotOptimize(report ? report->pageCount() : 0);
        timer.stop();
    }
    if (g_barePrint[state.range(0)] > 0)
        state.counters["x_bare"] = timer.total() / double(state.iterations()) / g_barePrint[state.range(0)];
    labelEngine(state, "打印条码 over 名称 3+");
}
BENCHMARK(BM_List_PrintBarcodes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
