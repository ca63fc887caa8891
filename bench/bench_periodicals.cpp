// The periodical list (期刊管理) on SHELVAR_BENCH_PERIODICALS issues
// (1,000,000 unless set) on both engines (second argument: 0 SQLite, 1
// PostgreSQL). Each path is measured beside its bare statement in the same
// run (counter x_bare = list / bare):
//   opening the list (window made, first rows painted)  vs  its first 64 rows by 编号
//   contains on 名称, 1, 2 and 3+ characters             vs  the same condition, first 64 by 编号
//   an exact 条形码 search                                vs  the same condition, first 64 by 编号
//   a header sort on 入库时间 of every issue             vs  the sorted first 64
// (the model alone as well for the opening and the searches), and each painted
// figure also beside the bare statement's rows painted in a plain QTableView of
// the window's size (counter x_painted = list / plain table).
#include "BareTable.h"
#include "BenchData.h"
#include "BenchRatio.h"

#include "catalogue/Periodicals.h"
#include "catalogue/QkSearchUt.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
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

} // namespace
