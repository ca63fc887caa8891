/*
 * Checks the four list prints and three single-row prints of TBkSearchFm against a three-book
 * catalogue, and the two label sheets read from the rp folder. Each print is prepared as a
 * PreparedReport. It is then checked in one of two ways: exported to PDF and read back as text
 * with pdftotext, or rendered to an image and scanned with zbarimg. The text check asserts only
 * that the expected pieces appear, plus their order in one case. The scan check asserts the exact
 * sorted set of barcodes.
 */
#include "catalogue/BkSearchUt.h"
#include "catalogue/BookPrints.h"
#include "report/ReportOutput.h"
#include "support/Desk.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// Seeds the desk with three books that share every catalogue field except number, barcode, title,
// copies, price and call number. Every list total and per-book string the tests look for comes
// from these rows.
struct PrintDesk : Desk {
    PrintDesk()
    {
        const struct {
            const char* no;
            const char* barcode;
            const char* title;
            int copies;
            const char* price;
        } books[] = {{"B1", "9787302123456", "数据库原理", 2, "12.5"},
                     {"B2", "TS0000002", "信息时代", 1, "6.25"},
                     {"B3", "TS0000003", "红楼梦", 3, "20"}};
        // The call number is the fixed class number plus the last character of the book number, so
        // "B2" gives "I247.5/2". The price text goes through Money::parse and is dereferenced, so
        // every entry here must parse.
        for (const auto& b : books)
            db().execute(QStringLiteral("insert into 图书(编号, 条形码, 名称, 分类, 存放位置, 数量, 价格, 分类号, 索书号, "
                                        "作者, 译者, 出版社, 出版时间, 简介) values (?, ?, ?, '文学', '一楼', ?, ?, "
                                        "'I247.5', ?, '曹雪芹', '杨宪益', '科学出版社', '2010-09', '古典名著')"),
                         {QString::fromUtf8(b.no), QString::fromUtf8(b.barcode), QString::fromUtf8(b.title), b.copies,
                          QVariant::fromValue(*Money::parse(QString::fromUtf8(b.price))),
                          QStringLiteral("I247.5/") + QString::fromUtf8(b.no).right(1)});
    }
};

// Exports the report to a PDF named name inside dir, and returns its text in
// compatibility-normalized form. A later call with the same name overwrites the file. Empty text
// fails the test, because that is how a missing pdftotext shows up.
QString pdfOf(const PreparedReport& report, const QTemporaryDir& dir, const char* name)
{
    const QString pdf = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(exportReportPdf(report, pdf));
    // pdftotext reads some characters as their Kangxi radicals (⽂ for 文): compatibility forms fold them back.
    const QString text = test::pdfText(pdf).normalized(QString::NormalizationForm_KC);
    EXPECT_FALSE(text.isEmpty()) << "pdftotext is installed by scripts/install-deps.sh";
    return text;
}

// The Code 128 symbols zbarimg reads on the first page.
QStringList scannedCodes(const PreparedReport& report, const QTemporaryDir& dir)
{
    const QString png = dir.filePath(QStringLiteral("page.png"));
    EXPECT_TRUE(reportPageImage(report.pages.first(), 300).save(png));
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), png});
    EXPECT_TRUE(scan.waitForFinished(60000)) << "zbarimg is installed by scripts/install-deps.sh";
    // Each output line is one symbol as "type:data". Sorting makes the comparison ignore the order
    // in which symbols lie on the page.
    QStringList codes = QString::fromUtf8(scan.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// Checks each piece separately, so one failure names the missing piece and the print, and dumps
// the whole text for inspection.
void expectPieces(const QString& text, std::initializer_list<const char*> pieces, const char* print)
{
    for (const char* piece : pieces)
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << print << ": " << piece << "\n" << qPrintable(text);
}

} // namespace

TEST(BookPrints, ListBarcodesCardsAndClassNumbersOverTheList)
{
    PrintDesk d;
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    QTemporaryDir dir;

    const auto list = w.preparePrint(BookPrint::List);
    ASSERT_TRUE(list);
    const QString listText = pdfOf(*list, dir, "list.pdf");
    // The totals add each row once: copies 2+1+3 gives 6. The prices give 12.5+6.25+20 = 38.75, a
    // sum of unit prices with no weighting by copies. The date and time pieces come from the
    // desk's clock, not the real time.
    expectPieces(listText, {"图书编号", "条形码", "书名", "分类", "存放位置", "数量", "2026-03-14", "09:30:00", "红楼梦",
                            "9787302123456", "数量合计: 6", "价格合计: 38.75"}, "打印");

    const auto barcodes = w.preparePrint(BookPrint::Barcodes);
    ASSERT_TRUE(barcodes);
    // One Code 128 symbol per book row: the ISBN-style barcode and the two TS codes all encode as
    // given.
    EXPECT_EQ(scannedCodes(*barcodes, dir),
              (QStringList{"CODE-128:9787302123456", "CODE-128:TS0000002", "CODE-128:TS0000003"}));

    const auto cards = w.preparePrint(BookPrint::Cards);
    ASSERT_TRUE(cards);
    // The pieces come from the B2 row. The call number is written with no space after the colon,
    // unlike the other fields.
    expectPieces(pdfOf(*cards, dir, "cards.pdf"),
                 {"分类: 文学", "编号: B2", "索书号:I247.5/2", "名称: 信息时代", "作者: 曹雪芹", "译者: 杨宪益",
                  "分类号: I247.5", "出版社: 科学出版社", "出版时间: 2010-09", "价格: 6.25", "简介: 古典名著"},
                 "打书录卡");

    const auto classNos = w.preparePrint(BookPrint::ClassNumbers);
    ASSERT_TRUE(classNos);
    // Exactly 3: one class number per book row, not one per copy (6). The call numbers in this
    // print must also not add further matches.
    EXPECT_EQ(pdfOf(*classNos, dir, "classnos.pdf").count(QStringLiteral("I247.5")), 3);
}

TEST(BookPrints, SinglePrintsTakeTheCurrentRowOnly)
{
    PrintDesk d;
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    QTemporaryDir dir;
    // The single prints below read only this current row, so B2 must be found by key first.
    ASSERT_TRUE(w.grid->setCurrentByKey(QStringLiteral("B2")));

    const auto barcode = w.preparePrint(BookPrint::Barcode, true);
    ASSERT_TRUE(barcode);
    EXPECT_EQ(scannedCodes(*barcode, dir), QStringList{QStringLiteral("CODE-128:TS0000002")});

    const auto label = w.preparePrint(BookPrint::Label, true);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->pageCount(), 1);
    const QString labelText = pdfOf(*label, dir, "label.pdf");
    // The label must lay out book number, then class or call number, then storage place. Each
    // indexOf returns -1 if a piece is missing, which would also break these comparisons.
    EXPECT_LT(labelText.indexOf(QStringLiteral("B2")), labelText.indexOf(QStringLiteral("I247.5")));
    EXPECT_LT(labelText.indexOf(QStringLiteral("I247.5")), labelText.indexOf(QStringLiteral("一楼")));

    const auto card = w.preparePrint(BookPrint::Card, true);
    ASSERT_TRUE(card);
    const QString cardText = pdfOf(*card, dir, "card.pdf");
    expectPieces(cardText, {"名称: 信息时代", "分类: 文学", "索书号:I247.5/2", "出版社: 科学出版社", "简介: 古典名著"},
                 "单打书录卡");
    EXPECT_FALSE(cardText.contains(QStringLiteral("红楼梦")));
    // The single card leaves out the price line that the list cards carry, and no other book's
    // title may leak in.
    EXPECT_FALSE(cardText.contains(QStringLiteral("价格")));
}

TEST(BookPrints, LabelSheetsFromRpPrintEveryListedBook)
{
    PrintDesk d;
    ScriptedPrompt prompt;
    // The sheets are read from rp/ under the working folder.
    const QString before = QDir::currentPath();
    // labelSheetPath resolves relative to the working folder, so the source tree must be current
    // before the window and the sheets are used.
    QDir::setCurrent(QStringLiteral(SHELVAR_SOURCE_DIR));
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    QTemporaryDir dir;
    for (const bool smaller : {true, false}) {
        const QString path = labelSheetPath(smaller);
        // true selects the sheet 7 mm shorter than A4, false the standard A4 sheet.
        EXPECT_TRUE(path.endsWith(smaller ? QStringLiteral("rp/bkfr9.frf") : QStringLiteral("rp/bkfr3.frf")));
        const auto sheet = w.prepareOverList(path);
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->pageCount(), 1);
        // A4 is 297 mm high, and the smaller sheet is 7 mm shorter at 290.
        EXPECT_NEAR(sheet->pages.first().sizeMm.height(), smaller ? 290 : 297, 0.01);
        expectPieces(pdfOf(*sheet, dir, "sheet.pdf"), {"数据库原理", "信息时代", "红楼梦", "I247.5/3"}, "打印标签");
        EXPECT_EQ(scannedCodes(*sheet, dir),
                  (QStringList{"CODE-128:9787302123456", "CODE-128:TS0000002", "CODE-128:TS0000003"}));
    }
    // The question, and a sheet that is missing is told.
    prompt.answers << true;
    // Answering yes to the size question picks the smaller sheet. The question text is checked
    // verbatim.
    w.labelsButton->trigger();
    EXPECT_EQ(prompt.messages.first(), QStringLiteral("YES:比A4小7毫米  NO:标准A4纸"));
    // In the empty temporary folder there is no rp folder. The A4 choice then cannot find its
    // sheet, and the message must name the file.
    QDir::setCurrent(dir.path());
    prompt.answers << false;
    w.labelsButton->trigger();
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("bkfr3.frf"))) << qPrintable(prompt.messages.last());
    // Restores the working folder so later tests resolve relative paths as before.
    QDir::setCurrent(before);
}
