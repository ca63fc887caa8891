// Start-up to a shown login window: opening the configured database, the
// shape check, the administrator list and the password pre-fill. Measured on a
// small catalogue and on 1,000,000 books: the figure must not grow with the
// size of the database. The baseline is a bare point select on the same file.
#include "BenchData.h"

#include "app/LoginUt.h"
#include "db/Db.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace shelvar;

namespace {

bench::Sizes sizesFor(int books)
{
    return {books, 1000, 1000};
}

QString iniFor(const QTemporaryDir& dir, const QString& dbPath)
{
    const QString path = dir.filePath(QStringLiteral("de.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[part1]\nabc=a\ncsaccess=Data Source=%1\n").arg(dbPath).toUtf8());
    return path;
}

void BM_StartupToLoginWindow(benchmark::State& state)
{
    const QString dbPath = bench::cachedDatabase(sizesFor(int(state.range(0))));
    QTemporaryDir dir;
    const QString ini = iniFor(dir, dbPath);
    WindowRegistry registry;
    for (auto _ : state) {
        TLoginFm login(ini, registry);
        login.show();
        login.FormShow();
        QApplication::processEvents();
        if (login.ComboBox1->count() == 0)
            state.SkipWithError("no administrators listed");
        benchmark::DoNotOptimize(login.ComboBox1->currentText());
    }
}
BENCHMARK(BM_StartupToLoginWindow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Baseline_PointSelect(benchmark::State& state)
{
    auto db = Db::open(DbLocation::sqlite(bench::cachedDatabase(sizesFor(int(state.range(0))))));
    QSqlQuery q(db->connection());
    q.prepare(QStringLiteral("select 名称 from 图书 where 编号 = ?"));
    int i = 0;
    for (auto _ : state) {
        q.addBindValue(QStringLiteral("B%1").arg(i++ % 1000, 8, 10, QLatin1Char('0')));
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_Baseline_PointSelect)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
