// SQLite's POSIX locks die when this process closes any handle to the
// database's files. Every file dialog the program shows must leave them held.
#include "db/Db.h"
#include "support/PosixLocks.h"
#include "support/TestDb.h"
#include "widgets/Prompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelvar;
using shelvar::test::locksHeldOn;

namespace {

// Returns the first visible top-level widget of type W, or null; used to find dialogs and message
// boxes opened by blocking calls.
template <class W>
W* shownWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(top); w && w->isVisible())
            return w;
    return nullptr;
}

// Runs `whileOpen` once the file dialog is up and has listed its folder (and
// had time to gather the files' icons and types), then closes it.
void whenDialogShows(std::function<void(QFileDialog*)> whileOpen)
{
    // The dialog calls block in their own event loop, so a repeating timer started beforehand is
    // what gets to act while the dialog is open. The timer has no parent and deletes itself once a
    // dialog is found.
    auto* poll = new QTimer;
    poll->setInterval(30);
    QObject::connect(poll, &QTimer::timeout, [poll, whileOpen] {
        auto* dialog = shownWindow<QFileDialog>();
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        auto* files = dialog->findChild<QFileSystemModel*>();
        // Listed (or given up on after a while: the caller checks what was seen), then closed.
        (void)QTest::qWaitFor([&] { return files && files->rowCount(files->index(dialog->directory().absolutePath())) > 0; },
                        5000);
        QTest::qWait(600);
        whileOpen(dialog);
        // The callback may already have closed the dialog; otherwise it is rejected here so the
        // blocking call returns.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

class FileDialogLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::TestDb::onPostgres())
            GTEST_SKIP() << "SQLite's file locks only";
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path()); // the program runs in the folder of book.db
        // The photos folder gives the dialog's listing an entry the callbacks can look for.
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("photos")));
        db_ = Db::open(DbLocation::sqlite(dbPath()));
        db_->exec(QStringLiteral("create table t (x integer)"));
        db_->execute(QStringLiteral("insert into t values (?)"), {1});
        // Locks must be held before any dialog opens, or the later checks would prove nothing.
        ASSERT_GT(locksHeldOn(dbPath()), 0);
        ASSERT_GT(locksHeldOn(dbPath() + QStringLiteral("-shm")), 0);
    }
    void TearDown() override
    {
        // The connection closes before the working folder is restored, and the temporary folder is
        // removed afterwards, when dir_ is destroyed.
        db_.reset();
        if (!previousDir_.isEmpty())
            QDir::setCurrent(previousDir_);
    }
    QString dbPath() const { return dir_.filePath(QStringLiteral("book.db")); }

    void expectLocksHeldAndWritesShared()
    {
        EXPECT_GT(locksHeldOn(dbPath()), 0);
        EXPECT_GT(locksHeldOn(dbPath() + QStringLiteral("-shm")), 0);
        const QString count = QStringLiteral("select count(*) from t");
        const int before = db_->scalar(count).toInt();
        // A second connection writes, and each connection sees the other's row: counts of before +
        // 1, then before + 2.
        auto second = Db::open(DbLocation::sqlite(dbPath()));
        second->execute(QStringLiteral("insert into t values (?)"), {2});
        EXPECT_EQ(db_->scalar(count).toInt(), before + 1);
        db_->execute(QStringLiteral("insert into t values (?)"), {3});
        EXPECT_EQ(second->scalar(count).toInt(), before + 2);
    }

    QTemporaryDir dir_;
    QString previousDir_;
    std::unique_ptr<Db> db_;
};

} // namespace

TEST_F(FileDialogLocks, EveryDialogLeavesTheDatabaseLocksHeld)
{
    const QString pdf = dir_.filePath(QStringLiteral("list.pdf"));
    // Each entry names a dialog and shows it through Prompt; every one is expected to return
    // nothing because the callback rejects it.
    const std::vector<std::pair<const char*, std::function<std::optional<QString>()>>> dialogs{
        {"open", [] { return Prompt::openFile(nullptr, QStringLiteral("照片"), QStringLiteral("所有文件 (*)")); }},
        {"save", [&] { return Prompt::saveFile(nullptr, QStringLiteral("导出"), pdf); }},
        {"folder", [] { return Prompt::folder(nullptr, QStringLiteral("备份到")); }},
    };
    // The dialogs run in turn on the same connection, so a lock lost by an earlier dialog would
    // also show in the later checks.
    for (const auto& [name, show] : dialogs) {
        SCOPED_TRACE(name);
        bool sawReadme = false;
        int dbLocksWhileOpen = -1;
        whenDialogShows([&](QFileDialog* dialog) {
            dbLocksWhileOpen = locksHeldOn(dbPath());
            auto* files = dialog->findChild<QFileSystemModel*>();
            // True only if the model already holds the photos folder, that is, if the dialog
            // listed the folder that holds book.db.
            sawReadme = files->index(dir_.filePath(QStringLiteral("photos"))).isValid();
            dialog->reject();
        });
        EXPECT_EQ(show(), std::nullopt);
        EXPECT_TRUE(sawReadme) << "the dialog did not list the database's folder";
        EXPECT_GT(dbLocksWhileOpen, 0);
        // Checked again after the dialog has closed, since closing any handle to the files would
        // drop the locks.
        expectLocksHeldAndWritesShared();
    }
}

TEST_F(FileDialogLocks, TheDatabaseCannotBeChosenOrOverwritten)
{
    // The open and save dialogs each get the full path of book.db typed in.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QString refusal;
        whenDialogShows([&, this](QFileDialog* dialog) {
            // The list leaves the database's files out; typing the name is refused after the dialog.
            auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            ASSERT_NE(view, nullptr);
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                EXPECT_FALSE(view->model()->index(r, 0, view->rootIndex()).data().toString().startsWith(
                    QStringLiteral("book.db")));
            // A second timer handles message boxes raised while accept runs, since those block
            // too.
            auto* closeBoxes = new QTimer;
            closeBoxes->setInterval(30);
            QObject::connect(closeBoxes, &QTimer::timeout, [&refusal, closeBoxes] {
                if (auto* box = shownWindow<QMessageBox>()) {
                    // Overwrite confirmation of the save dialog: Yes; our refusal: record and close.
                    if (box->text().contains(QStringLiteral("不能选择"))) {
                        refusal = box->text();
                        closeBoxes->stop();
                        closeBoxes->deleteLater();
                        box->accept();
                    } else {
                        box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
                    }
                }
            });
            closeBoxes->start();
            // Typing the full path reaches the file even though the list hid it; accept is then
            // called directly, as pressing the button would.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(dbPath());
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        // The save dialog starts in the temporary folder, given with a trailing slash.
        const auto chosen = save ? Prompt::saveFile(nullptr, QStringLiteral("保存"), dir_.path() + u'/')
                                 : Prompt::openFile(nullptr, QStringLiteral("打开"));
        EXPECT_EQ(chosen, std::nullopt) << chosen->toStdString();
        // The refusal must name book.db, so the box seen was this one.
        EXPECT_TRUE(refusal.contains(QStringLiteral("book.db"))) << refusal.toStdString();
        expectLocksHeldAndWritesShared();
    }
}
