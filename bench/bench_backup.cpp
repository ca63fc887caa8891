// Backing up the generated library of 1,000,000 books, 100,000 readers and
// 2,000,000 loans: the checked backup (the copy, then SQLite's integrity check
// of it or pg_restore reading the whole dump back) beside the bare copy alone
// (SQLite's backup API into a file; pg_dump in its custom format), both
// engines (argument 0 SQLite, 1 PostgreSQL).
#include "BenchData.h"

#include "maintenance/Backup.h"
#include "maintenance/BackupTools.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace shelvar;

namespace {

const bench::Sizes kSizes{1000000, 100000, 2000000};

void BM_Backup_Checked(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, kSizes);
    QTemporaryDir folder;
    const Backup backup(*db);
    for (auto _ : state) {
        const Backup::Result made = backup.run(folder.path(), QDateTime::currentDateTime());
        state.PauseTiming();
        if (!made.ok)
            state.SkipWithError(qPrintable(made.problem));
        QFile::remove(made.path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Backup_Checked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Baseline_BareCopy(benchmark::State& state)
{
    SHELVAR_BENCH_DB(state, kSizes);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("bare"));
    for (auto _ : state) {
        QString problem;
        if (db->kind() == DbEngine::Sqlite) {
            sqlite3* copy = nullptr;
            sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            problem = backuptools::copyPages(backuptools::sqliteHandle(*db), copy, std::chrono::hours(1));
            sqlite3_close_v2(copy);
        } else {
            problem = backuptools::runPg(Backup::findPgDump(),
                                         {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target},
                                         &db->location())
                          .problem;
        }
        state.PauseTiming();
        if (!problem.isEmpty())
            state.SkipWithError(qPrintable(problem));
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Baseline_BareCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
