/*
 * Tests for saving and loading report templates and prepared reports, and for the preview window's
 * export and print actions. Each test builds its input in memory: a card template that uses every
 * object kind with non-default settings, or a rendered book list. It then round-trips the input
 * through a file, or triggers a preview action. Dialogs are answered by a ScriptedPrompt whose
 * queued texts are consumed in order and whose shown messages are checked afterwards.
 */
#include "ReportTestKit.h"

#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

using namespace shelvar;
using namespace shelvar::test;

namespace {

// Encodes the image as PNG into an in-memory byte array through a QBuffer, so pictures can be
// embedded in a template or passed as a field value.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage checkerImage()
{
    // An 8 x 4 image whose pixels alternate between red and black, so a picture that is lost,
    // shifted or scaled changes the rendered page image.
    QImage image(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
    return image;
}

// A card with every kind of object, none at its default settings.
ReportTemplate readerCardTemplate()
{
    // A landscape page with two columns and uneven margins, so the round trip also covers every
    // page setting.
    ReportTemplate t;
    t.title = QStringLiteral("借阅证");
    t.page.sizeMm = QSizeF(85.6, 54);
    t.page.orientation = QPageLayout::Landscape;
    t.page.marginsMm = QMarginsF(2, 3, 4, 5);
    t.page.columns = 2;
    t.page.columnGapMm = 1.5;
    ReportObject title = textObject({1, 1, 80, 8}, QStringLiteral("[图书馆名]"), Qt::AlignHCenter | Qt::AlignTop);
    title.name = QStringLiteral("Memo1");
    title.font = ReportFont{QStringLiteral("SimSun"), 14, true, true, true};
    title.borders = BorderLeft | BorderBottom;
    title.lineWidthMm = 0.5;
    title.wordWrap = true;
    ReportObject code = barcodeObject({5, 10, 60, 15}, BarcodeKind::Code39, QStringLiteral("[读者编号]"), false);
    code.showText = false;
    code.font.pointSize = 7;
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.rectMm = QRectF(0, 30, 80, 0);
    line.lineWidthMm = 0.3;
    ReportObject frame;
    frame.kind = ObjectKind::Frame;
    frame.rectMm = QRectF(0, 0, 85, 50);
    ReportObject photo;
    photo.kind = ObjectKind::Picture;
    photo.rectMm = QRectF(60, 30, 20, 15);
    photo.pictureSource = PictureSource::Field;
    photo.pictureField = QStringLiteral("照片");
    photo.keepAspect = false;
    // The logo starts as a copy of the photo, keeping its rectangle, then switches to embedded PNG
    // data and keeps its aspect ratio.
    ReportObject logo = photo;
    logo.pictureSource = PictureSource::Embedded;
    logo.pictureField.clear();
    logo.pictureData = pngOf(checkerImage());
    logo.keepAspect = true;
    // The third picture copies the logo, drops the embedded bytes and reads from a Qt resource
    // path instead.
    ReportObject file = logo;
    file.pictureSource = PictureSource::File;
    file.pictureData.clear();
    file.picturePath = QStringLiteral(":/report-tests/logo.png");
    t.addBand(BandKind::Title, 12).objects = {title};
    t.addBand(BandKind::Data, 50).objects = {code, line, frame, photo, logo};
    t.addBand(BandKind::Summary, 9.75).objects = {file};
    return t;
}

} // namespace

TEST(ReportTemplateFile, SaveAndLoadGiveTheSameTemplate)
{
    const ReportTemplate original = readerCardTemplate();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.json"));
    original.save(path);
    const ReportTemplate loaded = ReportTemplate::load(path);
    // Structural equality is checked first, and the loaded JSON is printed on failure. Equal JSON
    // text then also rules out differences that operator== might not compare.
    EXPECT_TRUE(loaded == original) << loaded.toJson().toStdString();
    EXPECT_EQ(loaded.toJson(), original.toJson());
}

TEST(ReportTemplateFile, LoadsFromAResource)
{
    // The label template is compiled in as a Qt resource, so load must accept resource paths as
    // well as disk files.
    const ReportTemplate t = ReportTemplate::load(QStringLiteral(":/report-tests/label.json"));
    EXPECT_EQ(t.page.columns, 3);
    ASSERT_NE(t.band(BandKind::Data), nullptr);
    EXPECT_EQ(t.band(BandKind::Data)->objects.size(), 2);
    EXPECT_EQ(t.band(BandKind::Data)->objects.at(1).barcode, BarcodeKind::Code128A);
}

TEST(ReportTemplateFile, UnreadableFilesAreReported)
{
    QTemporaryDir dir;
    // Writes the given bytes to a file in the temporary directory and returns its full path, so
    // each case below gets its own file.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    // Each case pairs a file with a fragment that the thrown ReportError's message must contain: a
    // file never written, truncated JSON, a foreign format value, an unknown band kind and a
    // duplicated data band.
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {dir.filePath("missing.json"), "找不到报表文件"},
        {write("broken.json", "{ \"format\": "), "报表文件格式错误"},
        {write("other.json", "{ \"format\": \"something\" }"), "不是报表模板"},
        {write("kind.json", R"({"format":"shelvar-report","bands":[{"kind":"footer"}]})"), "未知的值 \"footer\""},
        {write("twice.json", R"({"format":"shelvar-report","bands":[{"kind":"data"},{"kind":"data"}]})"), "data 出现两次"},
    };
    for (const auto& c : cases) {
        try {
            ReportTemplate::load(c.path);
            // ADD_FAILURE rather than FAIL, so the loop goes on and checks the remaining cases.
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(PreparedReportFile, SaveAndLoadPaintTheSamePages)
{
    TableDataSource readers({QStringLiteral("读者编号"), QStringLiteral("照片")});
    // Only the first reader has a photo; the null values check that a missing field picture still
    // renders and saves.
    readers.addRow({QStringLiteral("R001"), pngOf(checkerImage())});
    readers.addRow({QStringLiteral("R002"), QVariant()});
    readers.addRow({QStringLiteral("R003"), QVariant()});
    ReportRenderer renderer(readerCardTemplate());
    renderer.setVariable(QStringLiteral("图书馆名"), QStringLiteral("实验中学图书馆"));
    PreparedReport original = renderer.render(&readers);
    // Appending the report to itself doubles its pages, so the file has to hold more than one
    // page.
    original.append(original);  // the back after the front
    ASSERT_GE(original.pageCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cards.srp"));
    original.save(path);
    const PreparedReport loaded = PreparedReport::load(path);
    ASSERT_EQ(loaded.pageCount(), original.pageCount());
    for (int p = 0; p < original.pageCount(); ++p) {
        // The template declares 85.6 x 54 mm in landscape, and each prepared page is expected to
        // hold the transposed size.
        EXPECT_EQ(loaded.pages.at(p).sizeMm, QSizeF(85.6, 54).transposed());
        EXPECT_EQ(loaded.pages.at(p).items.size(), original.pages.at(p).items.size());
        // Painting both pages at 150 dpi and comparing the images checks every item's position,
        // text and picture, not just the item count.
        EXPECT_EQ(reportPageImage(loaded.pages.at(p), 150), reportPageImage(original.pages.at(p), 150)) << "page " << p;
    }

    QFile garbage(dir.filePath(QStringLiteral("garbage.srp")));
    garbage.open(QIODevice::WriteOnly);
    garbage.write("not a report");
    garbage.close();
    // A file with arbitrary bytes must raise ReportError rather than yield an empty report.
    EXPECT_THROW(PreparedReport::load(garbage.fileName()), ReportError);
}

TEST(ReportPreviewWindow, ShowsEveryPageAndExportsThroughPrompt)
{
    TableDataSource data({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("价格")});
    for (int i = 0; i < 90; ++i)
        data.addRow({QStringLiteral("B%1").arg(i), QStringLiteral("书"), 1, 1.0});
    ReportRenderer renderer(bookListTemplate());
    renderer.setPrintedAt(testNow());
    const PreparedReport report = renderer.render(&data);
    // At 41 rows a page, 90 rows give 41 + 41 + 8, which is three pages.
    ASSERT_EQ(report.pageCount(), 3);

    QPointer<ReportPreview> preview = showReportPreview(nullptr, report);
    ASSERT_TRUE(preview);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    // The preview widget builds its pages lazily, so updatePreview is called before its page count
    // is read.
    pages->updatePreview();
    EXPECT_EQ(pages->pageCount(), 3);

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // The two queued texts answer the two export prompts in order: a writable path, then one
    // inside a directory that does not exist.
    prompt.texts.enqueue(dir.filePath(QStringLiteral("out.pdf")));
    prompt.texts.enqueue(QStringLiteral("/nonexistent/dir/out.pdf"));
    preview->findChild<QAction*>(QStringLiteral("actionExportPdf"))->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
    preview->findChild<QAction*>(QStringLiteral("actionExportPdf"))->trigger();
    // The failed export is reported through the prompt as exactly one message naming the path, not
    // by throwing.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("无法写入文件: /nonexistent/dir/out.pdf")});
    preview->close();
}

TEST(ReportPreviewWindow, AMissingTemplateIsToldAndNothingShown)
{
    ScriptedPrompt prompt;
    // previewReport returns false when the template file is missing, and the prompt receives a
    // single message with the path.
    EXPECT_FALSE(previewReport(nullptr, QStringLiteral("rp/none.json"), nullptr, testNow()));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("找不到报表文件: rp/none.json")});
}

// The preview's print button shows the print dialog through Prompt, like every other dialog.
TEST(ReportPreviewWindow, PrintsThroughPrompt)
{
    TableDataSource data({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("价格")});
    data.addRow({QStringLiteral("B1"), QStringLiteral("书"), 1, 1.0});
    ReportRenderer renderer(bookListTemplate());
    renderer.setPrintedAt(testNow());
    QPointer<ReportPreview> preview = showReportPreview(nullptr, renderer.render(&data));
    ASSERT_TRUE(preview);
    auto* print = preview->findChild<QAction*>(QStringLiteral("actionPrint"));
    ASSERT_NE(print, nullptr) << "the preview's own print button was not found";
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // The first queued answer is empty, which stands for a cancelled print dialog, so no file may
    // appear. The second answer prints to a PDF path.
    prompt.texts.enqueue(std::nullopt); // cancelled: nothing printed
    prompt.texts.enqueue(dir.filePath(QStringLiteral("printed.pdf")));
    print->trigger();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("printed.pdf"))));
    print->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("printed.pdf"))));
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
    preview->close();
}
