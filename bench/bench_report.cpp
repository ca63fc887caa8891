// The book list report over 10,000 books: preparing its pages, and preparing
// them and writing the PDF. The baseline walks the same rows and turns every
// value into its printed text, without placing anything on a page. Figures
// are pages per second (the list has 41 rows a page).
#include "BenchData.h"

#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

constexpr int kRows = 10000;

const RecordDataSource& bookRows()
{
    static const RecordDataSource rows = [] {
        auto db = Db::open(DbLocation::sqlite(bench::cachedDatabase({kRows, 1000, 1000})));
        return RecordDataSource::fromQuery(
            *db, QStringLiteral("select 编号, 条形码, 名称, 分类, 存放位置, 数量, 价格 from 图书 order by 编号 limit ?"),
            {kRows});
    }();
    return rows;
}

ReportObject text(QRectF rect, const QString& contents)
{
    ReportObject o;
    o.rectMm = rect;
    o.text = contents;
    return o;
}

// The book list: print date above the column titles, one line per book, the
// page's sums in the footer.
ReportTemplate bookList()
{
    ReportTemplate t;
    t.addBand(BandKind::PageHeader, 10).objects = {text({0, 0, 190, 10}, QStringLiteral("[DATE] [TIME]"))};
    t.addBand(BandKind::ColumnHeader, 8).objects = {
        text({0, 0, 25, 8}, QStringLiteral("图书编号")), text({25, 0, 35, 8}, QStringLiteral("条形码")),
        text({60, 0, 60, 8}, QStringLiteral("书名")),     text({120, 0, 25, 8}, QStringLiteral("分类")),
        text({145, 0, 30, 8}, QStringLiteral("存放位置")), text({175, 0, 15, 8}, QStringLiteral("数量")),
    };
    t.addBand(BandKind::Data, 6).objects = {
        text({0, 0, 25, 6}, QStringLiteral("[编号]")), text({25, 0, 35, 6}, QStringLiteral("[条形码]")),
        text({60, 0, 60, 6}, QStringLiteral("[名称]")), text({120, 0, 25, 6}, QStringLiteral("[分类]")),
        text({145, 0, 30, 6}, QStringLiteral("[存放位置]")), text({175, 0, 15, 6}, QStringLiteral("[数量]")),
    };
    t.addBand(BandKind::PageFooter, 8).objects = {
        text({0, 0, 190, 8}, QStringLiteral(" 数量合计: [SUM(数量)]  价格合计: [SUM(价格)]")),
    };
    return t;
}

void setPagesPerSecond(benchmark::State& state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderListToPages(benchmark::State& state)
{
    const RecordDataSource& rows = bookRows();
    const ReportRenderer renderer(bookList());
    int pages = 0;
    for (auto _ : state) {
        const PreparedReport report = renderer.render(&rows);
        pages = report.pageCount();
        benchmark::DoNotOptimize(report.pages.data());
    }
    setPagesPerSecond(state, pages);
}
BENCHMARK(BM_RenderListToPages)->Unit(benchmark::kMillisecond);

void BM_RenderListToPdf(benchmark::State& state)
{
    const RecordDataSource& rows = bookRows();
    const ReportRenderer renderer(bookList());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const PreparedReport report = renderer.render(&rows);
        if (!exportReportPdf(report, pdf))
            state.SkipWithError("PDF not written");
        pages = report.pageCount();
    }
    setPagesPerSecond(state, pages);
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024;
}
BENCHMARK(BM_RenderListToPdf)->Unit(benchmark::kMillisecond);

// The same rows, every value turned into its printed text, nothing placed.
void BM_Baseline_IterateRows(benchmark::State& state)
{
    const RecordDataSource& rows = bookRows();
    const int fields = int(rows.fieldNames().size());
    const int pages = ReportRenderer(bookList()).render(&rows).pageCount();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            for (int f = 0; f < fields; ++f)
                chars += reportValueText(rows.value(r, f)).size();
        benchmark::DoNotOptimize(chars);
    }
    setPagesPerSecond(state, pages);
}
BENCHMARK(BM_Baseline_IterateRows)->Unit(benchmark::kMillisecond);

} // namespace
