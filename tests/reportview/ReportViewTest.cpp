/*
 * Checks the drop-to-open report viewer. routeFor maps a file name to a window kind and a report
 * family by which extension the name contains. TForm1 opens only the first dropped file, in a
 * designer or a preview window that it keeps in its designer and preview members. Drops writes
 * real template, prepared-report and text files into a temporary folder, all built from
 * labelTemplate, so a loaded design can be compared with a fresh one. Each test creates a
 * ScriptedPrompt before any step that may show a message. Its messages list what was shown, and
 * its queued answers reply to questions in order.
 */
#include "report/ReportDesignerUt.h"
#include "report/ReportRenderer.h"
#include "reportview/Form1Ut.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;

namespace {

// One data band, 10 high, holding a single text object Memo1 of 40 by 6 mm. Every template and
// prepared report the tests write comes from this, so a loaded design can be compared with a fresh
// call using ==.
ReportTemplate labelTemplate()
{
    ReportTemplate t;
    t.title = QStringLiteral("标签");
    ReportObject text;
    text.name = QStringLiteral("Memo1");
    text.rectMm = QRectF(0, 0, 40, 6);
    text.text = QStringLiteral("图书馆藏书");
    t.addBand(BandKind::Data, 10).objects << text;
    return t;
}

// A folder of dropped files: templates, a prepared report, other files.
struct Drops {
    // Removed with its contents when the Drops goes away, so each test starts from an empty
    // folder.
    QTemporaryDir dir;
    // Only builds a path and creates nothing, which is how the tests name files that do not exist.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString templateFile(const char* name) const
    {
        labelTemplate().save(path(name));
        return path(name);
    }
    QString preparedFile(const char* name) const
    {
        // The template is rendered and the result is saved, so the file holds a prepared report
        // rather than a template. The preview check later expects one page from it.
        ReportRenderer(labelTemplate()).render(nullptr).save(path(name));
        return path(name);
    }
    QString textFile(const char* name, const QByteArray& bytes) const
    {
        // The QFile closes when it leaves scope at the return, so the bytes are on disk before the
        // caller uses the path.
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
};

QAction* toolAction(QWidget* window, const char* name)
{
    // Looks the action up by object name anywhere under the window. It gives null when there is no
    // such action, which the preview checks rely on.
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

TEST(ReportView, RoutesByContainedExtensionInTheFixedOrder)
{
    const ReportRoute designer2{ReportOpen::Designer, ReportFamily::V2};
    const ReportRoute designer3{ReportOpen::Designer, ReportFamily::V3};
    // These cases pin the order. label.fr3 and list.frp both contain .fr, yet they route as 3.x
    // and as a preview, so .fr3 and .frp are tried before .fr. old.frf.fp3 contains both .frf and
    // .fp3 and goes to the 3.x preview, so .fp3 comes before .frf. Upper-case names route alike. A
    // name with none of the five gives the default-constructed route.
    const std::pair<const char*, ReportRoute> cases[] = {
        {"REPORT.FRF", designer2},
        {"report.frf", designer2},
        {"label.fr", designer2},
        {"label.fr3", designer3},
        {"list.frp", {ReportOpen::Preview, ReportFamily::V2}},
        {"list.FP3", {ReportOpen::Preview, ReportFamily::V3}},
        {"a.fr3.bak", designer3},
        {"old.frf.fp3", {ReportOpen::Preview, ReportFamily::V3}},
        {"/home/x/my.fr.d/notes.txt", designer2}, // containment, not a suffix
        {"notes.txt", {}},
        {"", {}},
    };
    for (const auto& [name, route] : cases)
        EXPECT_EQ(routeFor(QString::fromLatin1(name)), route) << name;
}

TEST(ReportView, TheWindowAndItsCommands)
{
    TForm1 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("FastReport 打印预览程序"));
    EXPECT_TRUE(w.acceptDrops());
    EXPECT_EQ(w.MarqueeStatus->text(), QStringLiteral("将报表文件拖放入窗口即口,支持文件格式:frp,frf,fr,fr3,fp3"));
    // One step must move the marquee text, whatever offset it starts from.
    const int before = w.MarqueeStatus->offset();
    w.MarqueeStatus->step();
    EXPECT_NE(w.MarqueeStatus->offset(), before);
    EXPECT_EQ(w.RzBitBtn1->text(), QStringLiteral("退出"));
    EXPECT_EQ(w.N1->text(), QStringLiteral("关于"));
    // Created before the About action fires, so the one message that action shows is counted here.
    ScriptedPrompt prompt;
    w.N1->trigger();
    EXPECT_EQ(prompt.messages.size(), 1);
    // Shown first so that the exit button's effect, hiding the window, can be seen.
    w.show();
    w.RzBitBtn1->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(ReportView, OnlyTheFirstDroppedFileOpensInItsFamilysWindow)
{
    Drops d;
    TForm1 w;
    ScriptedPrompt prompt;
    // A real drop of three files.
    QMimeData mime;
    // Three URLs in one drop. notes.txt is only a path and is never created, which does not matter
    // because only the first file is opened.
    mime.setUrls({QUrl::fromLocalFile(d.templateFile("label.fr3")), QUrl::fromLocalFile(d.preparedFile("list.frp")),
                  QUrl::fromLocalFile(d.path("notes.txt"))});
    // In a real drag Qt delivers the drop only after the enter event was accepted; the test sends
    // both events itself.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // label.fr3 came first, so the 3.x designer opens with the saved template. The prepared report
    // dropped after it is ignored, and the preview stays null.
    ASSERT_NE(w.designer, nullptr);
    EXPECT_EQ(w.designer->family(), ReportFamily::V3);
    EXPECT_TRUE(w.designer->windowTitle().contains(QStringLiteral("3.x")));
    EXPECT_EQ(w.designer->design().report(), labelTemplate());
    EXPECT_EQ(w.preview, nullptr);
    w.designer->close();

    // A prepared report opens in the preview, never in the designer.
    EXPECT_EQ(w.openDropped({d.preparedFile("list.frp")}).open, ReportOpen::Preview);
    ASSERT_NE(w.preview, nullptr);
    EXPECT_EQ(w.preview->windowTitle(), QStringLiteral("FastReport 打印预览程序"));
    EXPECT_EQ(w.preview->report().pageCount(), 1);
    EXPECT_NE(toolAction(w.preview, "actionFind"), nullptr);
    // A 2.x preview has the PDF action but hides it, hides the toolbar's page-setup action and has
    // no CSV action at all. The 3.x preview below shows all five exports.
    EXPECT_FALSE(toolAction(w.preview, "actionExportPdf")->isVisible()); // 2.x: no exports, no page setup
    for (QAction* a : w.preview->findChild<QToolBar*>()->actions())
        EXPECT_FALSE(a->isVisible() && a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Page setup"));
    EXPECT_EQ(toolAction(w.preview, "actionExportCsv"), nullptr);
    w.preview->close();
    EXPECT_EQ(w.openDropped({d.preparedFile("list.fp3")}).family, ReportFamily::V3);
    ASSERT_NE(w.preview, nullptr);
    for (const char* name : {"actionExportPdf", "actionExportCsv", "actionExportHtml", "actionExportXlsx", "actionExportPng"}) {
        ASSERT_NE(toolAction(w.preview, name), nullptr) << name;
        EXPECT_TRUE(toolAction(w.preview, name)->isVisible()) << name;
    }
    w.preview->close();

    // Anything else does nothing and says nothing.
    w.designer = nullptr;
    w.preview = nullptr;
    EXPECT_EQ(w.openDropped({d.textFile("notes.txt", "hello")}).open, ReportOpen::Nothing);
    EXPECT_EQ(w.designer, nullptr);
    EXPECT_EQ(w.preview, nullptr);
    // A file with no report extension gets not even an error message.
    EXPECT_EQ(prompt.messages, QStringList{});
}

TEST(ReportView, ErrorsAreShownAndTheWindowTakesTheNextDrop)
{
    Drops d;
    TForm1 w;
    ScriptedPrompt prompt;
    // Text under a .frf name fails to load: one message naming the file, and no designer.
    w.openDropped({d.textFile("broken.frf", "not a report")});
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("broken.frf")));
    EXPECT_EQ(w.designer, nullptr);
    // A missing prepared report is an error, unlike the missing template just below.
    w.openDropped({d.path("gone.frp")});
    EXPECT_EQ(prompt.messages.size(), 2);
    // A template that does not exist opens an empty design under that name.
    w.openDropped({d.path("new.frf")});
    ASSERT_NE(w.designer, nullptr);
    EXPECT_EQ(w.designer->design().path(), d.path("new.frf"));
    // The empty design starts with one band.
    EXPECT_EQ(w.designer->design().report().bands.size(), 1);
    EXPECT_EQ(prompt.messages.size(), 2);
}

TEST(ReportView, TheDesignerAsksBeforeSavingOverAFileThatIsNoTemplate)
{
    Drops d;
    // The name contains .fr3, so the 3.x designer opens it, but it is no template name, so the
    // test expects a question before the file is overwritten.
    const QString bak = d.templateFile("a.fr3.bak");
    QFile f(bak);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes before any save, kept to prove that the refused save left the file untouched.
    const QByteArray before = f.readAll();
    f.close();
    TForm1 w;
    w.openDropped({bak});
    ASSERT_NE(w.designer, nullptr);
    // Adds a second object to the band that already holds Memo1. The reload below counts two.
    w.designer->AddObject(ObjectKind::Frame);
    ScriptedPrompt prompt;
    prompt.answers << false; // not over the .bak: a name is asked instead, and cancelled
    toolAction(w.designer, "actionSave")->trigger();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("a.fr3.bak")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    // This time the question is answered yes, so the save writes over the .bak itself.
    prompt.answers << true;
    toolAction(w.designer, "actionSave")->trigger();
    // Reloaded from disk: the data band is the only band, and it now holds Memo1 and the frame.
    EXPECT_EQ(ReportTemplate::load(bak).bands.first().objects.size(), 2);
    EXPECT_FALSE(w.designer->design().isModified());
}
