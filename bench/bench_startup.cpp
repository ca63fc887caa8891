// Start-up to the login window, each figure beside a bare Qt window of the
// same shape measured in the same run (x_bare), on 1,000 and on 1,000,000
// books: the figures must not grow with the size of the database.
//
// Whole process: from starting the program to the login window's first paint
// (and to the administrators listed), beside a bare Qt program that shows the
// same shape and ends at its first paint. This is start-up as the operator
// sees it: the libraries loaded, de.ini read, the window built and painted.
//
// In process: the window built, shown and painted, again and again. Nothing
// runs between two iterations that a fresh start would not have run: the
// preparation the first paint queues (opening the database, the names, the
// argon2id default-password check on its worker thread, ~64 MB) belongs to
// the start-up that is over, and run between iterations it left the caches
// cold for the next window, which then read 1.7x the bare window where it is
// the same without it. The names-listed figure includes the database opened;
// the default-password pre-fill is checked once, after the timed loop.
#include "BareLoginWindow.h"
#include "BenchData.h"
#include "BenchRatio.h"

#include "app/LoginUt.h"
#include "db/Db.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>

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

// Counts the paints of a window.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The mean of each baseline, by name, for the x_bare counters that follow it.
std::map<std::string, double>& baselines()
{
    static std::map<std::string, double> means;
    return means;
}

void recordBaseline(const benchmark::State& state, const std::string& name, double total)
{
    if (state.iterations() > 0)
        baselines()[name] = total / double(state.iterations());
}

void compareToBaseline(benchmark::State& state, const std::string& name, double total)
{
    const auto bare = baselines().find(name);
    if (bare != baselines().end() && bare->second > 0 && state.iterations() > 0)
        state.counters["x_bare"] = total / double(state.iterations()) / bare->second;
}

// ---- whole process ----

// Runs a probe (in the benchmark's directory) to its end in every
// iteration; the total seconds of the runs, or nullopt with the run skipped when
// one did not end at its mark.
std::optional<double> timeProbe(benchmark::State& state, const char* name, const QStringList& args)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            state.SkipWithError((std::string("the probe did not end at its mark: ") + name).c_str());
            return std::nullopt;
        }
        timer.stop();
    }
    return timer.total();
}

void BM_Baseline_BareProgramToFirstPaint(benchmark::State& state)
{
    if (const auto total = timeProbe(state, "shelvar-bare-window-probe", {}))
        recordBaseline(state, "process", *total);
}
BENCHMARK(BM_Baseline_BareProgramToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arguments: books; 0 to the first paint, 1 to the administrators listed.
void BM_ProgramStartToLoginWindow(benchmark::State& state)
{
    const QString dbPath = bench::cachedDatabase(sizesFor(int(state.range(0))));
    QTemporaryDir dir;
    const QStringList args{iniFor(dir, dbPath),
                           state.range(1) == 0 ? QStringLiteral("paint") : QStringLiteral("names")};
    if (const auto total = timeProbe(state, "shelvar-startup-probe", args))
        compareToBaseline(state, "process", *total);
}
BENCHMARK(BM_ProgramStartToLoginWindow)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- in process ----

// Shows a window and processes events until it has painted (and until done() when given).
template <typename Done>
void showUntilPainted(QWidget& window, Done done)
{
    PaintCounter painted;
    window.installEventFilter(&painted);
    window.show();
    while (painted.paints == 0 || !done())
        QApplication::processEvents();
    window.removeEventFilter(&painted);
}

void BM_Baseline_BareWindowOfTheSameShape(benchmark::State& state)
{
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        {
            QDialog window;
            bench::buildBareLoginWindow(window);
            showUntilPainted(window, [] { return true; });
        }
        timer.stop();
    }
    recordBaseline(state, "window", timer.total());
}
BENCHMARK(BM_Baseline_BareWindowOfTheSameShape)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arguments: books; 0 to the first paint, 1 to the administrators listed.
void BM_StartupToLoginWindow(benchmark::State& state)
{
    const QString dbPath = bench::cachedDatabase(sizesFor(int(state.range(0))));
    QTemporaryDir dir;
    const QString ini = iniFor(dir, dbPath);
    WindowRegistry registry;
    const bool toNames = state.range(1) != 0;
    bench::IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        {
            // Destroyed before its default-password check starts (that waits for a later paint).
            TLoginFm login(ini, registry);
            showUntilPainted(login, [&] { return !toNames || login.ComboBox1->count() > 0; });
        }
        timer.stop();
    }
    compareToBaseline(state, "window", timer.total());

    // Once, untimed: the window goes on to list the names and pre-fill the default password.
    TLoginFm login(ini, registry);
    showUntilPainted(login, [&] { return login.ComboBox1->count() > 0; });
    login.waitForDefaultPasswordCheck();
    if (login.Edit1->text() != QLatin1String("6039"))
        state.SkipWithError("the default password was not filled in");
}
BENCHMARK(BM_StartupToLoginWindow)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
