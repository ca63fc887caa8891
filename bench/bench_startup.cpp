// Start-up to a shown login window, to its first paint and to the
// administrators listed (opening the configured database, the shape check and
// the list run after the first paint; the default-password check runs on a
// worker thread after that and is waited for outside the measurement).
// Measured on a small catalogue and on 1,000,000 books: the figure must not
// grow with the size of the database. Baselines: a bare Qt window of the
// same shape shown and painted, and a bare point select on the same file.
#include "BenchData.h"

#include "app/LoginUt.h"
#include "db/Db.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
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

void BM_StartupToLoginWindow(benchmark::State& state)
{
    const QString dbPath = bench::cachedDatabase(sizesFor(int(state.range(0))));
    QTemporaryDir dir;
    const QString ini = iniFor(dir, dbPath);
    WindowRegistry registry;
    const bool toNames = state.range(1) != 0;
    for (auto _ : state) {
        // As the program starts: show; the window paints, then runs its queued preparation.
        auto login = std::make_unique<TLoginFm>(ini, registry);
        PaintCounter painted;
        login->installEventFilter(&painted);
        login->show();
        while (painted.paints == 0 || (toNames && login->ComboBox1->count() == 0))
            QApplication::processEvents();
        state.PauseTiming();
        while (login->ComboBox1->count() == 0)
            QApplication::processEvents();
        benchmark::DoNotOptimize(login->ComboBox1->currentText());
        login->waitForDefaultPasswordCheck();
        if (login->Edit1->text() != QLatin1String("6039"))
            state.SkipWithError("the default password was not filled in");
        login.reset();
        state.ResumeTiming();
    }
}
// Second argument 0: to the first paint; 1: to the administrators listed.
BENCHMARK(BM_StartupToLoginWindow)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The same window without Shelvar: a label, a combo box, a password box and
// two buttons in the same layout, shown and painted.
void BM_Baseline_BareWindowOfTheSameShape(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog window;
        auto* title = new QLabel(QStringLiteral("图书管理系统"), &window);
        auto* names = new QComboBox(&window);
        names->setEditable(true);
        names->addItem(QStringLiteral("超级管理员"));
        auto* password = new QLineEdit(&window);
        password->setEchoMode(QLineEdit::Password);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("用户名(&U):"), names);
        form->addRow(QStringLiteral("密  码(&P):"), password);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new QPushButton(QStringLiteral("确定"), &window));
        buttons->addWidget(new QPushButton(QStringLiteral("取消"), &window));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(title);
        layout->addLayout(form);
        layout->addLayout(buttons);
        window.setFixedSize(360, 220);
        PaintCounter painted;
        window.installEventFilter(&painted);
        window.show();
        while (painted.paints == 0)
            QApplication::processEvents();
        benchmark::DoNotOptimize(names->currentText());
    }
}
BENCHMARK(BM_Baseline_BareWindowOfTheSameShape)->Unit(benchmark::kMillisecond);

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
