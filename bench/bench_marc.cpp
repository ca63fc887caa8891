// Reading a file of 200,000 CNMARC records (GBK) into previews, beside
// yaz-marcdump printing the same file in its line format in the same run.
// Exporting the 1,000,000 books of the generated library (both engines) as
// GBK records, beside yaz-marcdump converting the same records from UTF-8
// to GBK, ISO 2709 in and out.
#include "BenchData.h"

#include "marc/MarcExport.h"
#include "marc/MarcRecords.h"
#include "marc/MarcWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

using namespace shelvar;
using namespace shelvar::marc;

namespace {

// The record count is both the size of the generated file and the item count each read or dump
// iteration reports; it is also part of the file name.
constexpr int kRecords = 200000;

// The file, written once under $SHELVAR_BENCH_DIR (default /tmp/shelvar-bench).
QString marcFile()
{
    const QString dir = qEnvironmentVariable("SHELVAR_BENCH_DIR", QStringLiteral("/tmp/shelvar-bench"));
    QDir().mkpath(dir);
    // Because the name carries the count, changing kRecords writes a new file rather than reusing
    // one of another size.
    const QString path = dir + QStringLiteral("/marc-%1-v2.iso").arg(kRecords);
    if (QFile::exists(path))
        return path;
    // The records go to a .part file that is renamed only at the end, so an interrupted run leaves
    // no file at path and the next call writes it again instead of reading a truncated one.
    QFile out(path + QStringLiteral(".part"));
    out.open(QIODevice::WriteOnly);
    // 0x1F is the ISO 2709 subfield delimiter that starts each $a, $c and so on in the field
    // strings below.
    const QChar m(0x1F);
    for (int i = 0; i < kRecords; ++i) {
        // For i = 42 the fields read 001 CAL000000042, ISBN 978-7-01-000042 priced CNY52.50 (42 %
        // 90 + 10), and 142 pages (42 % 900 + 100).
        const QString n = QString::number(i);
        const QList<MarcField> fields{
            {QStringLiteral("001"), QStringLiteral("CAL") + n.rightJustified(9, QLatin1Char('0'))},
            {QStringLiteral("010"), QStringLiteral("  %1a978-7-01-%2%1dCNY%3.50").arg(m).arg(n.rightJustified(6, QLatin1Char('0'))).arg(i % 90 + 10)},
            {QStringLiteral("200"), QStringLiteral("1 %1a数据库系统原理第%2版%1f张三主编").arg(m).arg(n)},
            {QStringLiteral("210"), QStringLiteral("  %1a北京%1c人民出版社%1d2010").arg(m)},
            {QStringLiteral("215"), QStringLiteral("  %1a%2页%1c图%1d26cm").arg(m).arg(i % 900 + 100)},
            {QStringLiteral("606"), QStringLiteral("0 %1a数据库系统").arg(m)},
            {QStringLiteral("690"), QStringLiteral("  %1aTP311.13%1v4").arg(m)},
            {QStringLiteral("330"), QStringLiteral("  %1a本书系统介绍数据库系统的基本原理、设计方法和应用技术，共十二章。").arg(m)}};
        // Back to back, as most systems write them: each ends at its terminator.
        out.write(isoRecord(fields));
    }
    out.close();
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

void BM_ReadMarc(benchmark::State& state)
{
    // The file is fetched before the loop, so its one-time generation stays out of the timing,
    // while readAll inside the loop counts the file read.
    const QString path = marcFile();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const MarcFile read = readMarc(f.readAll());
        // A short count still lets the iteration finish, but the run is reported as an error.
        if (read.books.size() != kRecords)
            state.SkipWithError("records lost");
        // Keeping a value from the last book stops the parse from being discarded as unused.
        benchmark::DoNotOptimize(read.books.back().名称);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
// Wall time is used so that this figure compares with the yaz-marcdump run, whose work happens in
// a child process.
BENCHMARK(BM_ReadMarc)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Baseline_YazMarcdumpLine(benchmark::State& state)
{
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    if (yaz.isEmpty()) {
        state.SkipWithError("yaz-marcdump is not installed (Debian package yaz)");
        return;
    }
    const QString path = marcFile();
    for (auto _ : state) {
        QProcess p;
        // The line output goes to the null device, so the figure covers conversion and formatting,
        // not writing the result.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(yaz, {QStringLiteral("-f"), QStringLiteral("GBK"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
                      QStringLiteral("-o"), QStringLiteral("line"), path});
        // With -1 there is no timeout, so a hung yaz-marcdump stalls the benchmark.
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("yaz-marcdump failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Baseline_YazMarcdumpLine)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// kLibrary.books is the number of records each export must write.
const bench::Sizes kLibrary{1000000, 100000, 2000000};
const QString kBooks = QStringLiteral("select * from 图书 order by 编号");

QString benchDir()
{
    return qEnvironmentVariable("SHELVAR_BENCH_DIR", QStringLiteral("/tmp/shelvar-bench"));
}

void BM_ExportMarc(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, kLibrary)
    const QString path = benchDir() + QStringLiteral("/export-%1.iso").arg(state.range(0));
    qint64 written = 0;
    // Each iteration overwrites the same file, and written keeps only the last iteration's count.
    for (auto _ : state)
        written = marc::exportBooks(*db, kBooks, {}, path, false);
    if (written != kLibrary.books)
        state.SkipWithError("books lost");
    QFile::remove(path);
    state.SetItemsProcessed(state.iterations() * written);
    state.SetLabel(state.range(0) == 0 ? "sqlite" : "postgres");
}
// The run is fixed at two iterations because each one exports a million books.
BENCHMARK(BM_ExportMarc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same books' records, written once as UTF-8 by the export, converted
// to GBK records: the character conversion and the record structure, as the
// export does them, without reading a database.
void BM_Baseline_YazMarcdumpConvert(benchmark::State& state)
{
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    if (yaz.isEmpty()) {
        state.SkipWithError("yaz-marcdump is not installed (Debian package yaz)");
        return;
    }
    // The UTF-8 file persists between runs and is built once from engine 0, outside the timed
    // loop.
    const QString utf8 = benchDir() + QStringLiteral("/export-v1-utf8.iso");
    if (!QFile::exists(utf8))
        marc::exportBooks(*bench::sharedDatabase(0, kLibrary), kBooks, {}, utf8, true);
    const QString out = benchDir() + QStringLiteral("/export-yaz.iso");
    for (auto _ : state) {
        QProcess p;
        // The GBK records go to a real file, so writing them is timed just as the export's own
        // file writing is.
        p.setStandardOutputFile(out);
        p.start(yaz, {QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"), QStringLiteral("marc"),
                      QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("GBK"), utf8});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("yaz-marcdump failed");
    }
    QFile::remove(out);
    // Items are counted from kLibrary.books, not from the file yaz-marcdump produced.
    state.SetItemsProcessed(state.iterations() * kLibrary.books);
}
BENCHMARK(BM_Baseline_YazMarcdumpConvert)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
