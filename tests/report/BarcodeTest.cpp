/*
 * Checks the bar code encoder: Code 128 module patterns are compared symbol by symbol with
 * libzint's, and whole labels are rendered through ReportRenderer at 300 dpi and read back by
 * zbarimg. The symbol values used are Code 128's standard ones: 103, 104 and 105 are start A, B
 * and C, 106 is the 13-module stop, and in set B a printable character's value is its code minus
 * 32.
 */
#include "ReportTestKit.h"

#include "report/Barcode.h"
#include "report/ReportRenderer.h"

#include <QTemporaryDir>
#include <zint.h>

using namespace shelvar;
using namespace shelvar::test;

namespace {

// Encodes data with libzint and returns the first row of its symbol as a string of '1' and '0',
// one per module.
QString zintModules(int symbology, const QByteArray& data)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    EXPECT_LT(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())),
              ZINT_ERROR);
    QString modules;
    for (int x = 0; x < symbol->width; ++x)
        modules += ((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1) ? u'1' : u'0';
    ZBarcode_Delete(symbol);
    return modules;
}

// The bar code alone on a label-sized page, painted at 300 dpi and read back by zbarimg.
QString scan(BarcodeKind kind, const QString& data, bool check)
{
    ReportTemplate t;
    t.page.sizeMm = QSizeF(90, 40);
    t.page.marginsMm = QMarginsF(5, 5, 5, 5);
    // The object's text is the variable [条形码], filled in just below, so render needs no data
    // source.
    t.addBand(BandKind::Data, 30).objects = {barcodeObject({0, 0, 80, 25}, kind, QStringLiteral("[条形码]"), check)};
    ReportRenderer renderer(t);
    renderer.setVariable(QStringLiteral("条形码"), data);
    const PreparedReport report = renderer.render(nullptr);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("barcode.png"));
    EXPECT_TRUE(reportPageImage(report.pages.first(), 300).save(png));
    // --raw prints only the decoded data, and trimming drops the trailing newline.
    return runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png}).trimmed();
}

} // namespace

TEST(Barcode, Code128SymbolTableMatchesLibzint)
{
    // Code set B without set C: start B, one symbol per character, check, stop.
    for (int first = 32; first < 127; first += 40) {
        QByteArray chars;
        for (int c = first; c < qMin(first + 40, 127); ++c)
            chars += char(c);
        const QString z = zintModules(BARCODE_CODE128B, chars);
        EXPECT_EQ(z.left(11), code128SymbolModules(104));
        for (int i = 0; i < chars.size(); ++i)
            ASSERT_EQ(z.mid(11 + 11 * i, 11), code128SymbolModules(chars.at(i) - 32)) << "character " << chars.at(i);
        EXPECT_EQ(z.right(13), code128SymbolModules(106));
    }
    // Start C before digits, start A before a control character.
    EXPECT_EQ(zintModules(BARCODE_CODE128, "1234").left(11), code128SymbolModules(105));
    EXPECT_EQ(zintModules(BARCODE_CODE128, "\x01" "A").left(11), code128SymbolModules(103));
}

TEST(Barcode, Code128AStartsInSetAWithItsCheckCharacter)
{
    const BarcodePattern p = encodeBarcode(BarcodeKind::Code128A, QStringLiteral("R001"), true);
    ASSERT_TRUE(p.isValid());
    EXPECT_EQ(p.text, QStringLiteral("R001"));
    // start A, four characters, check, stop
    EXPECT_EQ(p.modules.size(), 11 * 6 + 13);
    EXPECT_EQ(p.modules.left(11), code128SymbolModules(103));
    // (103 + 1*50 + 2*16 + 3*16 + 4*17) mod 103 = 95
    EXPECT_EQ(p.modules.mid(55, 11), code128SymbolModules(95));

    // Empty data and characters outside ASCII give an invalid pattern, in Code 39 as well.
    EXPECT_FALSE(encodeBarcode(BarcodeKind::Code128A, QString(), true).isValid());
    EXPECT_FALSE(encodeBarcode(BarcodeKind::Code128A, QStringLiteral("图书"), true).isValid());
    EXPECT_FALSE(encodeBarcode(BarcodeKind::Code39, QStringLiteral("图书"), false).isValid());
}

TEST(Barcode, PrintedBarcodesScan)
{
    const struct {
        BarcodeKind kind;
        const char* data;
        bool check;
        const char* expected;
    } cases[] = {
        {BarcodeKind::Code128A, "R0000123", true, "R0000123"},
        {BarcodeKind::Code128A, "9787302123456", true, "9787302123456"},
        {BarcodeKind::Code128A, "Bk-007a", true, "Bk-007a"},  // lower case through a shift
        {BarcodeKind::Code39, "B2024-001", false, "B2024-001"},
        {BarcodeKind::Code128, "TS1234567890", true, "TS1234567890"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.kind, QString::fromLatin1(c.data), c.check), QString::fromLatin1(c.expected)) << c.data;
}

TEST(Barcode, Code39CheckCharacterIsAddedOnRequest)
{
    // "ABC": 10 + 11 + 12 = 33 (mod 43) is "X".
    EXPECT_EQ(scan(BarcodeKind::Code39, QStringLiteral("ABC"), true), QStringLiteral("ABCX"));
    const BarcodePattern without = encodeBarcode(BarcodeKind::Code39, QStringLiteral("ABC"), false);
    const BarcodePattern with = encodeBarcode(BarcodeKind::Code39, QStringLiteral("ABC"), true);
    // With the check character there is one more symbol, so the pattern grows.
    EXPECT_GT(with.modules.size(), without.modules.size());
}
