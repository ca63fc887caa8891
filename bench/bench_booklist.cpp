// The book list (图书资料管理) on a catalogue of SHELVAR_BENCH_BOOKS books
// (1,000,000 unless set) on both engines (second argument: 0 SQLite, 1
// PostgreSQL). Each path is measured beside its bare statement in the same
// run (counter x_bare = list / bare):
//   opening the list (window made, first rows painted)  vs  its first 64 rows by 编号
//   (the model alone as well, and the searches' model alone)
//   the totals label                                     vs  the one aggregate statement
//   contains on 名称 and on py, 1, 2 and 3+ characters    vs  the same condition, first 64 by 编号
//   a header sort on 入库时间 of the whole catalogue     vs  the sorted first 64
//   10,000 labels of the A4 sheet to PDF                 vs  the rows read by a plain select, same rendering
// and each painted figure also beside the bare statement's rows painted in a
// plain QTableView of the window's size (counter x_painted = list / plain table).
#include "BareTable.h"
#include "BenchData.h"
#include "BenchRatio.h"

#include "catalogue/BkSearchUt.h"
#include "catalogue/BookList.h"
#include "catalogue/BookPrints.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "widgets/DataGrid.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace shelvar;

namespace {

int bookCount()
{
    const int n = qEnvironmentVariableIntValue("SHELVAR_BENCH_BOOKS");
    return n > 0 ? n : 1000000;
}

bench::Sizes sizes()
{
    return {bookCount(), 0, 0};
}

enum Case { Open, Totals, Title1, Title2, Title3, Py1, Py2, Py3, HeaderSort, Labels, CaseCount };

struct SearchCase {
    const char* field;
    const char* value;
};
SearchCase searchOf(int c)
{
    switch (c) {
    case Title1: return {"名称", "红"};
    case Title2: return {"名称", "红楼"};
    case Title3: return {"名称", "红楼梦 12"};
    case Py1: return {"py", "J"};
    case Py2: return {"py", "JS"};
    case Py3: return {"py", "JSJCX"};
    default: return {"", ""};
    }
}

const char* caseName(int c)
{
    static const char* names[] = {"open", "totals", "名称 1", "名称 2", "名称 3+", "py 1", "py 2", "py 3+",
                                  "header sort", "10000 labels"};
    return names[c];
}

constexpr int kLabels = 10000;
const QString kLabelRange = QStringLiteral("select * from 图书 where 编号 >= ? and 编号 < ?");
QVariantList labelRange()
{
    return {QStringLiteral("B%1").arg(0, 8, 10, QLatin1Char('0')),
            QStringLiteral("B%1").arg(kLabels, 8, 10, QLatin1Char('0'))};
}

// The bare figures by (case, engine): the statement alone, and its rows
// painted in a plain table of the window's size.
bench::BareTimes g_bare;
bench::BareTimes g_painted;

void label(benchmark::State& state)
{
    bench::labelCase(state, caseName(int(state.range(0))), bookCount(), "books");
}

// The statement the bare figure runs for a case.
std::pair<QString, QVariantList> bareStatement(Db& db, int c)
{
    switch (c) {
    case Open:
        return {QStringLiteral("select * from 图书 order by 编号, 条形码 limit 64"), {}};
    case Totals:
        return {QStringLiteral("select count(编号), sum(数量), sum(数量 * 价格) from 图书"), {}};
    case HeaderSort:
        return {QStringLiteral("select * from 图书 order by 入库时间, 编号 limit 64"), {}};
    case Labels:
        return {kLabelRange, labelRange()};
    default: {
        const SearchCase s = searchOf(c);
        const BookQuery q = BookList(db).search(QString::fromUtf8(s.field), QString::fromUtf8(s.value), false, std::nullopt);
        return {q.sql + QStringLiteral(" order by 编号 limit 64"), q.params};
    }
    }
}

Db* openDb(benchmark::State& state)
{
    return bench::caseDatabase(state, sizes());
}

PreparedReport renderLabels(const ReportDataSource& rows)
{
    return prepareBookPrint(QStringLiteral(SHELVAR_SOURCE_DIR "/rp/bkfr3.frf"), &rows, QDateTime::currentDateTime());
}

void BM_Bare(benchmark::State& state)
{
    const int c = int(state.range(0));
    Db* db = openDb(state);
    if (!db)
        return;
    const auto [sql, params] = bareStatement(*db, c);
    if (c != Labels) {
        bench::timeBareStatement(state, *db, sql, params, g_bare);
        label(state);
        return;
    }
    // The same rendering and PDF over the rows a plain select reads.
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    QTemporaryDir dir;
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        QList<QSqlRecord> records;
        for (const QVariant& p : params)
            q.addBindValue(db->dialect().bindable(p));
        q.exec();
        while (q.next())
            records << q.record();
        q.finish();
        const RecordDataSource rows(records);
        exportReportPdf(renderLabels(rows), dir.filePath(QStringLiteral("bare.pdf")));
        timer.stop();
    }
    g_bare.record(state, timer.total());
    label(state);
}
BENCHMARK(BM_Bare)->ArgsProduct({benchmark::CreateDenseRange(0, CaseCount - 1, 1), {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare statement's rows shown and painted in a plain table of the
// window's size: a new table for the opening, one table shown again for the
// searches and the sort.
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
BENCHMARK(BM_Painted)->ArgsProduct({{Open, Title1, Title2, Title3, Py1, Py2, Py3, HeaderSort}, {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_List(benchmark::State& state)
{
    const int c = int(state.range(0));
    Db* db = openDb(state);
    if (!db)
        return;
    LoginState login;
    login.currentAdmin = QStringLiteral("超级管理员");
    login.qxadddata = login.qxbkxg = login.qxdel = login.qxadmin = true;
    Clock clock;
    WindowRegistry registry;
    // The window searches, sorts and prints run in, opened once.
    std::unique_ptr<TBkSearchFm> shown;
    if (c != Open && c != Totals) {
        shown = std::make_unique<TBkSearchFm>(*db, login, clock, registry);
        shown->resize(1200, 760);
        shown->show();
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        if (c == HeaderSort) {
            shown->grid->clearSort();
            shown->showAllClick();
        }
        if (c == Labels)
            shown->showNewList(kLabelRange, labelRange());
        timer.start();
        switch (c) {
        case Open: {
            TBkSearchFm w(*db, login, clock, registry);
            w.resize(1200, 760);
            bench::showExposed(w);
            benchmark::DoNotOptimize(w.grid->value(0, QStringLiteral("编号")));
            timer.stop();
            continue; // the window closes outside the figure
        }
        case Totals:
            benchmark::DoNotOptimize(BookList(*db).totalsText());
            break;
        case HeaderSort:
            shown->grid->sortBy(QStringLiteral("入库时间"));
            shown->grid->view()->viewport()->repaint();
            break;
        case Labels: {
            const auto report = shown->prepareOverList(QStringLiteral(SHELVAR_SOURCE_DIR "/rp/bkfr3.frf"));
            if (!report || report->pageCount() != kLabels / 24 + 1)
                state.SkipWithError("wrong label count");
            else
                exportReportPdf(*report, dir.filePath(QStringLiteral("labels.pdf")));
            break;
        }
        default: {
            const SearchCase s = searchOf(c);
            const BookQuery q = BookList(*db).search(QString::fromUtf8(s.field), QString::fromUtf8(s.value), false,
                                                     std::nullopt);
            shown->showNewList(q.sql, q.params);
            shown->grid->view()->viewport()->repaint();
            benchmark::DoNotOptimize(shown->grid->value(0, QStringLiteral("编号")));
        }
        }
        timer.stop();
    }
    g_bare.compare(state, timer.total());
    g_painted.compare(state, timer.total(), "x_painted");
    label(state);
}
BENCHMARK(BM_List)->ArgsProduct({benchmark::CreateDenseRange(0, CaseCount - 1, 1), {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// The same searches and the first page without a widget: the grid's model alone.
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
        model.setDefaultOrder({{QStringLiteral("编号")}, {QStringLiteral("条形码")}});
        timer.start();
        if (c == Open) {
            const BookQuery first = BookList(*db).initialQuery();
            model.setQuery(first.sql, first.params);
        } else {
            const SearchCase s = searchOf(c);
            const BookQuery q = BookList(*db).search(QString::fromUtf8(s.field), QString::fromUtf8(s.value), false,
                                                     std::nullopt);
            model.setQuery(q.sql, q.params);
        }
        benchmark::DoNotOptimize(model.value(0, 0));
        timer.stop();
    }
    g_bare.compare(state, timer.total());
    label(state);
}
BENCHMARK(BM_Model)->ArgsProduct({{Open, Title1, Title2, Title3, Py1, Py2, Py3}, {0, 1}})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
