// Excel import of a book workbook, end to end (the workbook read in the child
// reading process, every row cleaned by the book column table and inserted in
// batched units with a savepoint per row), beside the bare prepared insert of
// the same cleaned rows in one transaction (holding the trigram index as the
// import's batches do, so that neither side writes the embedded engine's FTS5
// index a row at a time), in the same run, on both engines
// (argument 0: SQLite, 1: PostgreSQL) and both formats (argument 0: .xlsx,
// 1: .xls). Counters: import_s, bare_s, bare_share = bare / import (goal ≥ 0.3),
// rows. SHELVAR_BENCH_IMPORT_ROWS sets the size (default 100,000). The .xls
// workbook is written by python3-xlwt, once, under $SHELVAR_BENCH_DIR.
#include "BenchData.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "db/Schema.h"
#include "import/ExcelImport.h"
#include "spreadsheet/SheetReaderProcess.h"
#include "spreadsheet/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace shelvar;
using namespace shelvar::import;

namespace {

int rowCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("SHELVAR_BENCH_IMPORT_ROWS", &ok);
    return ok && n > 0 ? n : 100000;
}

QString benchDir()
{
    const QString dir = qEnvironmentVariable("SHELVAR_BENCH_DIR", QStringLiteral("/tmp/shelvar-bench"));
    QDir().mkpath(dir);
    return dir;
}

// Row i of the generated book sheet, as its 31 cells.
QVariantList bookRow(int i)
{
    QVariantList r(31);
    r[0] = QStringLiteral("IMP%1").arg(i, 7, 10, QLatin1Char('0'));
    r[1] = QStringLiteral("978730%1").arg(i, 7, 10, QLatin1Char('0'));
    r[2] = QStringLiteral("数据库系统概论 第%1版").arg(i % 9 + 1);
    r[3] = QStringLiteral("计算机");
    r[4] = QStringLiteral("高等教育出版社");
    r[5] = QStringLiteral("王珊");
    r[6] = 39.8 + i % 7;
    r[7] = QStringLiteral("978-7-04-%1").arg(i);
    r[8] = i % 3 + 1;
    r[9] = QStringLiteral("A区%1架").arg(i % 40);
    r[10] = QStringLiteral("TP311.13");
    r[11] = QStringLiteral("本书系统地介绍了数据库系统的基本概念、基本原理和基本技术。");
    r[14] = 420;
    r[17] = QStringLiteral("TP311.13/%1").arg(i);
    r[18] = QStringLiteral("SJKXTGL");
    r[19] = i;
    r[20] = QStringLiteral("人民币");
    r[21] = QStringLiteral("普通");
    r[23] = QStringLiteral("管理员甲");
    r[24] = QDate(2008, 8, 8).addDays(i % 3000);
    return r;
}

QString workbook(bool xls, int rows)
{
    const QString path = QDir(benchDir()).filePath(QStringLiteral("import-books-%1.%2").arg(rows).arg(xls ? "xls" : "xlsx"));
    if (QFile::exists(path))
        return path;
    const QStringList header = ImportTable::of(ImportKind::Books).listB;
    if (!xls) {
        QList<QVariantList> data;
        data.reserve(rows);
        for (int i = 0; i < rows; ++i)
            data << bookRow(i);
        QString error;
        return writeXlsx(path, header, data, &error) ? path : QString();
    }
    // The .xls format holds 65,536 rows a sheet; libxlsxwriter writes no .xls.
    const QString script = QStringLiteral(R"(
import datetime, sys, xlwt
rows = int(sys.argv[2])
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("图书")
date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for c, name in enumerate(sys.argv[3].split(",")):
    sheet.write(0, c, name)
base = datetime.date(2008, 8, 8)
for i in range(rows):
    r = i + 1
    sheet.write(r, 0, "IMP%07d" % i); sheet.write(r, 1, "978730%07d" % i)
    sheet.write(r, 2, "数据库系统概论 第%d版" % (i % 9 + 1)); sheet.write(r, 3, "计算机")
    sheet.write(r, 4, "高等教育出版社"); sheet.write(r, 5, "王珊"); sheet.write(r, 6, 39.8 + i % 7)
    sheet.write(r, 7, "978-7-04-%d" % i); sheet.write(r, 8, i % 3 + 1); sheet.write(r, 9, "A区%d架" % (i % 40))
    sheet.write(r, 10, "TP311.13"); sheet.write(r, 11, "本书系统地介绍了数据库系统的基本概念、基本原理和基本技术。")
    sheet.write(r, 14, 420); sheet.write(r, 17, "TP311.13/%d" % i); sheet.write(r, 18, "SJKXTGL")
    sheet.write(r, 19, i); sheet.write(r, 20, "人民币"); sheet.write(r, 21, "普通"); sheet.write(r, 23, "管理员甲")
    sheet.write(r, 24, base + datetime.timedelta(days=i % 3000), date)
book.save(sys.argv[1])
)");
    QProcess python;
    // Debian's python3 carries python3-xlwt; another python3 first on PATH may not.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    python.start(interpreter, {QStringLiteral("-c"), script, path, QString::number(rows), header.join(u',')});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return {};
    return path;
}

template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void removeImported(Db& db) { db.execute(QStringLiteral("delete from 图书 where 编号 like 'IMP%'")); }

void BM_ImportBooks(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, (bench::Sizes{0, 0, 0}));
    const bool xls = state.range(1) == 1;
    // .xls holds 65,536 rows a sheet (one of them the header).
    const int rows = xls ? std::min(rowCount(), 65535) : rowCount();
    const QString path = workbook(xls, rows);
    if (path.isEmpty()) {
        state.SkipWithError(xls ? "cannot write the .xls workbook (python3-xlwt)" : "cannot write the .xlsx workbook");
        return;
    }
    const Clock clock;
    const ImportTable& table = ImportTable::of(ImportKind::Books);
    removeImported(*db);

    // The bare side binds the same cleaned rows, worked out beforehand.
    SheetData sheet;
    QString error;
    if (!readActiveSheetIsolated(path, &sheet, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QList<QVariantList> prepared;
    {
        SheetRows source(sheet, table.sheetColumns());
        SourceRow row;
        while (source.next(row)) {
            QStringList cells;
            for (const QVariant& v : row.cells)
                cells << v.toString();
            const QVariantList values = cleanRow(table, cells, clock, QStringLiteral("管理员甲"));
            QVariantList ordered;
            for (const QString& target : table.statementOrder)
                for (int i = 0; i < table.columns.size(); ++i)
                    if (table.columns[i].target == target)
                        ordered << db->dialect().bindable(values[i]);
            prepared << ordered;
        }
    }
    sheet.clear();
    const QString insert = SheetImporter(table, RecordNumbering(false, false, {}, {}), clock, {}, {}).insertStatement();

    double importSeconds = 0;
    double bareSeconds = 0;
    qint64 imported = 0;
    // The bare insert runs first in each turn, so that neither side always
    // finds the table just emptied by the other.
    for (auto _ : state) {
        bareSeconds += timed([&] {
            db->begin();
            schema::holdTextIndexes(*db);
            QSqlQuery q(db->connection());
            q.prepare(insert);
            for (const QVariantList& values : prepared) {
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values[i]);
                if (!q.exec())
                    state.SkipWithError("bare insert failed");
            }
            q.finish();
            schema::releaseTextIndexes(*db);
            db->commit();
        });
        removeImported(*db);
        importSeconds += timed([&] {
            SheetData s;
            QString e;
            if (!readActiveSheetIsolated(path, &s, &e)) {
                state.SkipWithError(qPrintable(e));
                return;
            }
            SheetImporter importer(table, RecordNumbering(false, false, {}, {}), clock, QStringLiteral("管理员甲"),
                                   QStringLiteral("a"));
            SheetRows source(s, table.sheetColumns());
            Progress progress;
            imported = runImport(*db, source, importer, progress).imported;
        });
        removeImported(*db);
    }
    if (imported != rows)
        state.SkipWithError("not every row was imported");
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["import_s"] = importSeconds / n;
    state.counters["bare_s"] = bareSeconds / n;
    state.counters["bare_share"] = bareSeconds / importSeconds;
}

} // namespace

BENCHMARK(BM_ImportBooks)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);
