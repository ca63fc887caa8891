/*
 * Exercises the report designer and the report exports. Every shipped template is opened in
 * TReportDesignerFm, walked object by object, previewed and saved, and must come back byte for
 * byte. Other tests build a report through the designer's actions, mouse and property widgets,
 * then read it back from disk, and check that closing with edits offers to save. A hand-made
 * PreparedReport is used to check text rows, CSV, XLSX and PNG export, search, and the preview's
 * find action.
 */
#include "report/ReportDesignerUt.h"
#include "report/ReportExport.h"
#include "report/ReportFamilyPreview.h"
#include "spreadsheet/WorkbookReader.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;

namespace {

// Returns an empty array when the file cannot be opened, so two unreadable files compare equal.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every template the program ships: the windows' own and those under rp/.
QStringList shippedTemplates()
{
    QStringList out;
    // SHELVAR_SOURCE_DIR is defined by the build and points at the source tree.
    const QString root = QStringLiteral(SHELVAR_SOURCE_DIR);
    QDirIterator src(root + QStringLiteral("/src"), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (src.hasNext()) {
        const QString path = src.next();
        // Only JSON files lying under a templates directory count; other JSON in the sources is
        // skipped.
        if (path.contains(QLatin1String("/templates/")))
            out << path;
    }
    // Only the top level of rp/ is listed, for each of the four extensions.
    for (const char* pattern : {"*.frf", "*.fr", "*.fr3", "*.json"})
        for (const QFileInfo& f : QDir(root + QStringLiteral("/rp")).entryInfoList({QString::fromLatin1(pattern)}, QDir::Files))
            out << f.filePath();
    return out;
}

int objectCount(const ReportTemplate& t)
{
    int n = 0;
    for (const ReportBand& b : t.bands)
        n += int(b.objects.size());
    return n;
}

} // namespace

TEST(ReportDesigner, OpensEveryShippedTemplateAndSavesItBackUnchanged)
{
    const QStringList templates = shippedTemplates();
    ASSERT_GE(templates.size(), 7);
    QTemporaryDir dir;
    for (const QString& shipped : templates) {
        SCOPED_TRACE(qPrintable(shipped));
        const QString copy = dir.filePath(QFileInfo(shipped).fileName());
        // QFile::copy does not overwrite, and two shipped templates can share a file name.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(shipped, copy));
        TReportDesignerFm w(ReportFamily::V2);
        w.openFile(copy);
        const ReportTemplate& t = w.design().report();
        // The tree has one top-level item per band and one child per object.
        ASSERT_EQ(w.ObjectTree->topLevelItemCount(), t.bands.size());
        int listed = 0;
        for (int i = 0; i < w.ObjectTree->topLevelItemCount(); ++i)
            listed += w.ObjectTree->topLevelItem(i)->childCount();
        EXPECT_EQ(listed, objectCount(t));
        // Every object can be selected and shown without changing it.
        for (int b = 0; b < t.bands.size(); ++b)
            for (int o = 0; o < t.bands.at(b).objects.size(); ++o)
                w.selectObject({b, o});
        EXPECT_FALSE(w.design().isModified());
        // The preview uses the sample data and a fixed print time, and must give at least one
        // page.
        EXPECT_GE(w.design().preview(true, QDateTime(QDate(2026, 3, 14), QTime(9, 30))).pageCount(), 1);
        w.findChild<QAction*>(QStringLiteral("actionSave"))->trigger();
        // Saving an untouched template must write exactly the bytes that were read.
        EXPECT_EQ(bytesOf(copy), bytesOf(shipped));
        // The model itself writes what it reads.
        EXPECT_EQ(ReportTemplate::fromJson(t.toJson()), t);
    }
}

TEST(ReportDesigner, AddsMovesResizesEditsAndDeletesObjects)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.frf"));
    TReportDesignerFm w(ReportFamily::V2);
    w.openFile(path); // not there yet: an empty report under that name
    w.show();
    // Each new object goes into the current band, which is the only band of a new report.
    for (ObjectKind kind : {ObjectKind::Text, ObjectKind::Barcode, ObjectKind::Line, ObjectKind::Frame, ObjectKind::Picture})
        w.AddObject(kind);
    ASSERT_EQ(w.design().report().bands.first().objects.size(), 5);
    EXPECT_EQ(w.ObjectTree->topLevelItem(0)->childCount(), 5);
    // New objects are named after their kind with a number, so the second object added becomes
    // Barcode1.
    EXPECT_EQ(w.design().report().bands.first().objects.at(1).name, QStringLiteral("Barcode1"));

    // Properties: the text and the position of the text object.
    const ObjectRef text{0, 0};
    w.selectObject(text);
    w.TextEdit->setPlainText(QStringLiteral("书名: [名称]"));
    w.LeftBox->setValue(45.5); // clear of the other new objects, which start at the band's corner
    EXPECT_EQ(w.design().object(text).text, QStringLiteral("书名: [名称]"));
    EXPECT_EQ(w.design().object(text).rectMm.x(), 45.5);
    w.BoldBox->setChecked(true);
    EXPECT_TRUE(w.design().object(text).font.bold);

    // The mouse: a drag moves by whole half millimetres, a drag at the corner resizes.
    const QRectF before = w.design().object(text).rectMm;
    const QPoint centre = w.Canvas->objectRect(text).center().toPoint();
    QTest::mousePress(w.Canvas, Qt::LeftButton, {}, centre);
    // The expected 10 mm and 2 mm from 40 and 8 pixels, and 5 mm from 20 pixels below, imply 4
    // pixels per millimetre on the canvas.
    QTest::mouseMove(w.Canvas, centre + QPoint(40, 8));
    QTest::mouseRelease(w.Canvas, Qt::LeftButton, {}, centre + QPoint(40, 8));
    EXPECT_EQ(w.design().object(text).rectMm.topLeft(), before.topLeft() + QPointF(10, 2));
    EXPECT_EQ(w.LeftBox->value(), before.x() + 10);
    const QPoint corner = w.Canvas->objectRect(text).bottomRight().toPoint();
    QTest::mousePress(w.Canvas, Qt::LeftButton, {}, corner);
    QTest::mouseMove(w.Canvas, corner + QPoint(20, 0));
    QTest::mouseRelease(w.Canvas, Qt::LeftButton, {}, corner + QPoint(20, 0));
    EXPECT_EQ(w.design().object(text).rectMm.size(), before.size() + QSizeF(5, 0));

    // The picture's file.
    w.selectObject({0, 4});
    w.PictureEdit->setText(QStringLiteral(":/report-tests/logo.png"));
    // setText alone does not commit the path; the designer takes it on editingFinished.
    emit w.PictureEdit->editingFinished();
    EXPECT_EQ(w.design().object({0, 4}).picturePath, QStringLiteral(":/report-tests/logo.png"));

    // A page footer goes below the data band, where it prints.
    w.BandKindBox->setCurrentIndex(w.BandKindBox->findData(int(BandKind::PageFooter)));
    w.findChild<QAction*>(QStringLiteral("actionAddBand"))->trigger();
    w.BandKindBox->setCurrentIndex(w.BandKindBox->findData(int(BandKind::Title)));
    w.findChild<QAction*>(QStringLiteral("actionAddBand"))->trigger();
    ASSERT_EQ(w.design().report().bands.size(), 3);
    EXPECT_EQ(w.design().report().bands.at(0).kind, BandKind::Title);
    EXPECT_EQ(w.design().report().bands.at(2).kind, BandKind::PageFooter);
    EXPECT_EQ(w.ObjectTree->topLevelItemCount(), 3);
    // The new object goes into the band that was just added, not into the data band.
    w.AddObject(ObjectKind::Text); // into the new title band
    EXPECT_EQ(w.design().report().bands.at(0).objects.size(), 1);
    const int data = 1;

    // Delete the frame, change the band, save, read back.
    w.selectObject({data, 3});
    w.findChild<QAction*>(QStringLiteral("actionDelete"))->trigger();
    EXPECT_EQ(w.design().report().bands.at(data).objects.size(), 4);
    w.setCurrentBand(data);
    w.BandHeightBox->setValue(25);
    // The title's trailing " *" marks unsaved changes.
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" *")));
    w.SaveClick();
    EXPECT_FALSE(w.design().isModified());
    EXPECT_EQ(ReportTemplate::load(path), w.design().report());
    EXPECT_EQ(ReportTemplate::load(path).bands.at(data).heightMm, 25);

    // Preview over the sample data shows the field's name; over none the data band prints no row.
    const QList<QStringList> sample = reportTextRows(w.design().preview(true, QDateTime::currentDateTime()));
    bool shown = false;
    for (const QStringList& row : sample)
        shown = shown || row.contains(QStringLiteral("书名: 名称"));
    EXPECT_TRUE(shown);
    for (const QStringList& row : reportTextRows(w.design().preview(false, QDateTime::currentDateTime())))
        EXPECT_FALSE(row.join(u' ').contains(QStringLiteral("书名")));
    // The action keeps its preview window in lastPreview, which the test closes afterwards.
    w.findChild<QAction*>(QStringLiteral("actionPreviewSample"))->trigger();
    ASSERT_NE(w.lastPreview, nullptr);
    EXPECT_EQ(w.lastPreview->report().pageCount(), 1);
    w.lastPreview->close();
}

TEST(ReportDesigner, ClosingWithEditsOffersToSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.fr3"));
    TReportDesignerFm w(ReportFamily::V3);
    w.openFile(path);
    w.show();
    w.AddObject(ObjectKind::Text);
    ScriptedPrompt prompt;
    // The answer true accepts the offer, so the close saves the report and the file holds the one
    // new text object.
    prompt.answers << true;
    w.close();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("报表已修改,要保存吗?")});
    EXPECT_EQ(objectCount(ReportTemplate::load(path)), 1);
}

TEST(ReportExports, TextRowsCsvAndFind)
{
    PreparedReport report;
    ReportPage page;
    page.sizeMm = QSizeF(100, 50);
    auto item = [](double x, double y, const QString& text) {
        PageItem i;
        i.rectMm = QRectF(x, y, 20, 5);
        i.text = text;
        return i;
    };
    // The items are out of order. The one at y 10.4 shares a row with the one at y 10 and sorts
    // after it by x.
    page.items << item(40, 10.4, QStringLiteral("b;1")) << item(5, 10, QStringLiteral("a")) << item(5, 20, QStringLiteral("c"));
    report.pages << page << ReportPage{QSizeF(100, 50), {item(5, 5, QStringLiteral("next"))}};
    EXPECT_EQ(reportTextRows(report),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b;1")}, {QStringLiteral("c")}, {QStringLiteral("next")}}));
    QTemporaryDir dir;
    ASSERT_TRUE(exportReportCsv(report, dir.filePath(QStringLiteral("r.csv"))));
    // The CSV starts with a UTF-8 byte order mark, separates fields with ';', quotes a field that
    // contains ';', and ends lines with CRLF.
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("r.csv"))), QByteArray("\xEF\xBB\xBF" "a;\"b;1\"\r\nc\r\nnext\r\n"));
    ASSERT_TRUE(exportReportXlsx(report, dir.filePath(QStringLiteral("r.xlsx"))));
    SheetData sheet;
    ASSERT_TRUE(WorkbookReader::open(dir.filePath(QStringLiteral("r.xlsx")))->readSheet(0, &sheet));
    EXPECT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.cell(0, 1).toString(), QStringLiteral("b;1"));
    // One PNG per page. Pages after the first get a -2, -3 … suffix.
    EXPECT_EQ(exportReportPng(report, dir.filePath(QStringLiteral("r.png"))).size(), 2);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("r-2.png"))));
    // Search ignores case and returns a zero-based page index. A start of -1 searches from the
    // first page.
    EXPECT_EQ(findInReport(report, QStringLiteral("NEXT"), -1), 1);
    EXPECT_EQ(findInReport(report, QStringLiteral("a"), 0), 0); // wraps round to the first page
    EXPECT_EQ(findInReport(report, QStringLiteral("zzz"), 0), -1);

    // The preview's 查找 moves to the page that holds the text, or says it is not there.
    QPointer<ReportPreview> preview = showFamilyPreview(nullptr, report, ReportFamily::V2);
    ScriptedPrompt prompt;
    // Each find action takes its search text from the next scripted answer.
    prompt.texts << QStringLiteral("next") << QStringLiteral("zzz");
    preview->findChild<QAction*>(QStringLiteral("actionFind"))->trigger();
    // QPrintPreviewWidget counts pages from 1, so 2 is the page holding "next".
    EXPECT_EQ(preview->findChild<QPrintPreviewWidget*>()->currentPage(), 2);
    preview->findChild<QAction*>(QStringLiteral("actionFind"))->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有找到 \"zzz\""));
    preview->close();
}
