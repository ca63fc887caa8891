// Reading workbooks: the .xlsx files our writer makes, .xlsx parts written by
// hand the way other programs write them, and a small .xls file.
#include "spreadsheet/SheetReaderProcess.h"
#include "spreadsheet/WorkbookReader.h"
#include "spreadsheet/XlsxReader.h"
#include "spreadsheet/XlsxWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <minizip/zip.h>

using namespace shelvar;

namespace {

// Writes a zip holding the given parts (name → XML text).
void writeZip(const QString& path, const QList<std::pair<QString, QString>>& parts)
{
    // Creates a new archive at path and stores each part deflated at the default level, with no
    // comment or extra field. Because this helper returns void, a failing ASSERT here leaves only
    // the helper. The calling test goes on and fails later, when the reader refuses the file.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    for (const auto& [name, text] : parts) {
        const QByteArray bytes = text.toUtf8();
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        // The length passed is the UTF-8 byte count, not the character count, so a part with
        // Chinese text is longer in bytes than in characters.
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in void functions.
// When open fails it returns a default SheetData, so the caller's row-count check fails instead of
// touching a missing reader.
SheetData readSheet(const QString& path, int index)
{
    QString error;
    auto reader = WorkbookReader::open(path, &error);
    EXPECT_TRUE(reader) << error.toStdString();
    SheetData sheet;
    if (reader) {
        EXPECT_TRUE(reader->readSheet(index, &sheet, &error)) << error.toStdString();
    }
    return sheet;
}

// Each test gets its own temporary directory, removed with the fixture, so files written by one
// test never meet another. file() only joins a name onto that directory.
class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString file(const QString& name) const { return tmp.filePath(name); }
};

} // namespace

TEST_F(WorkbookTest, ReadsBackWhatTheWriterWrote)
{
    const QString path = file(QStringLiteral("round.xlsx"));
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 30, 15));
    QString error;
    // One header row and three data rows of five columns. The second data row mixes an invalid
    // QVariant and a typed null double, and the third has only a number in the second column, so
    // the sheet must read back as 4 rows by 5 columns.
    ASSERT_TRUE(writeXlsx(path, {QStringLiteral("编号"), QStringLiteral("价格"), QStringLiteral("日期"),
                                 QStringLiteral("时间"), QStringLiteral("已还")},
                          {
                              {QStringLiteral("0012"), 25.5, QDate(2008, 8, 8), noon, true},
                              {QStringLiteral("多行\n文字"), QVariant(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                               QVariant(QMetaType(QMetaType::Double)), false},
                              {QVariant(), 3, QVariant(), QVariant(), QVariant()},
                          },
                          &error))
        << error.toStdString();

    // The header row is sheet row 0, so the first data row is row 1. Cells are addressed as (row,
    // column) from zero.
    const SheetData sheet = readSheet(path, 0);
    ASSERT_EQ(sheet.rowCount(), 4);
    ASSERT_EQ(sheet.columnCount, 5);
    EXPECT_EQ(sheet.cell(0, 0), QVariant(QStringLiteral("编号")));
    // Text that looks like a number stays text, with its leading zeros.
    EXPECT_EQ(sheet.cell(1, 0), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(sheet.cell(1, 1), QVariant(25.5));
    EXPECT_EQ(sheet.cell(1, 2), QVariant(QDate(2008, 8, 8)));
    // A date-time with a time of day survives to the second: 12:30:15 comes back as the same
    // QDateTime.
    EXPECT_EQ(sheet.cell(1, 3), QVariant(noon));
    EXPECT_EQ(sheet.cell(1, 4), QVariant(true));
    EXPECT_EQ(sheet.cell(2, 0), QVariant(QStringLiteral("多行\n文字")));
    EXPECT_FALSE(sheet.cell(2, 1).isValid());
    // A date at midnight is written and read as a date alone.
    EXPECT_EQ(sheet.cell(2, 2), QVariant(QDate(2000, 1, 1)));
    EXPECT_FALSE(sheet.cell(2, 3).isValid()) << "a typed null is an empty cell";
    EXPECT_EQ(sheet.cell(2, 4), QVariant(false));
    // The integer 3 comes back as the double 3.0, so integer and double inputs cannot be told
    // apart after a round trip.
    EXPECT_EQ(sheet.cell(3, 1), QVariant(3.0));
}

TEST_F(WorkbookTest, ReadsPartsAsOtherProgramsWriteThem)
{
    // Shared strings with rich runs and a phonetic guide, inline strings,
    // formula results, booleans, built-in and custom date formats, cells
    // without references, a relationship-named sheet part, the 1904 date
    // system, and a second sheet that was active when saved.
    const QString path = file(QStringLiteral("other.xlsx"));
    // The package has no content-types part, and its two relationship targets differ in form: one
    // is relative to xl/, the other rooted at the package. rId7 and rId3 are out of numeric order,
    // so sheet order must come from workbook.xml. In styles, s indexes cellXfs: s=1 is built-in
    // 14, s=2 custom 170, s=3 the bracketed number format 171, and s=4 built-in 22.
    writeZip(path, {
        {QStringLiteral("xl/workbook.xml"), QStringLiteral(
            R"xml(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
          xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
  <workbookPr date1904="1"/>
  <bookViews><workbookView activeTab="1"/></bookViews>
  <sheets><sheet name="说明" sheetId="1" r:id="rId7"/><sheet name="数据" sheetId="2" r:id="rId3"/></sheets>
</workbook>)xml")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral(
            R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId7" Type="worksheet" Target="worksheets/first.xml"/>
  <Relationship Id="rId3" Type="worksheet" Target="/xl/worksheets/data.xml"/>
</Relationships>)xml")},
        {QStringLiteral("xl/sharedStrings.xml"), QStringLiteral(
            R"xml(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <si><t>书名</t></si>
  <si><r><t>三国</t></r><r><rPr><b/></rPr><t xml:space="preserve">演义 </t></r><rPh><t>sanguo</t></rPh></si>
  <si><t>a_x000D_b</t></si>
</sst>)xml")},
        {QStringLiteral("xl/styles.xml"), QStringLiteral(
            R"xml(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <numFmts><numFmt numFmtId="170" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>
           <numFmt numFmtId="171" formatCode="0.00_);[Red]\(0.00\)"/></numFmts>
  <cellStyleXfs><xf numFmtId="14"/></cellStyleXfs>
  <cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="170"/><xf numFmtId="171"/><xf numFmtId="22"/></cellXfs>
</styleSheet>)xml")},
        {QStringLiteral("xl/worksheets/first.xml"), QStringLiteral(
            R"xml(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>readme</t></is></c></row></sheetData>
</worksheet>)xml")},
        {QStringLiteral("xl/worksheets/data.xml"), QStringLiteral(
            R"xml(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <sheetData>
    <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c t="s"><v>2</v></c></row>
    <row r="3" spans="1:6">
      <c r="A3" s="1"><v>0</v></c>
      <c r="B3" s="2"><v>1462</v></c>
      <c r="C3" s="3"><v>12.5</v></c>
      <c r="D3" s="4"><v>1462.75</v></c>
      <c r="E3" t="b"><v>1</v></c>
      <c r="F3" t="str"><f>A1&amp;"!"</f><v>书名!</v></c>
      <c r="AB3" s="1"/>
    </row>
    <row><c t="inlineStr"><is><t>next</t></is></c><c t="e"><v>#N/A</v></c><c t="d"><v>2024-05-06T07:08:09</v></c></row>
  </sheetData>
</worksheet>)xml")},
    });

    QString error;
    // Opening must succeed even without a content-types part. Sheet names then follow the order of
    // the sheets element.
    auto reader = WorkbookReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->sheetNames(), (QStringList{QStringLiteral("说明"), QStringLiteral("数据")}));
    // activeTab="1" in the workbook view makes the second sheet active, so readActiveSheet below
    // must read 数据, not the first sheet.
    EXPECT_EQ(reader->activeSheetIndex(), 1);

    SheetData sheet;
    ASSERT_TRUE(reader->readActiveSheet(&sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("数据"));
    // Row 2 is empty; the styled but empty AB3 does not widen the sheet.
    ASSERT_EQ(sheet.rowCount(), 4);
    // The third cell of row 1 has no r attribute and lands in the column after B1, index 2. Row 4
    // likewise has no r and follows row 3 as index 3.
    ASSERT_EQ(sheet.columnCount, 6);
    // Shared string 1 joins its two rich runs, keeps the preserved trailing space and drops the
    // rPh phonetic text.
    EXPECT_EQ(sheet.cell(0, 1), QVariant(QStringLiteral("三国演义 ")));
    // The escape _x000D_ in shared string 2 decodes to a carriage return.
    EXPECT_EQ(sheet.cell(0, 2), QVariant(QStringLiteral("a\rb")));
    EXPECT_FALSE(sheet.cell(1, 0).isValid());
    // Under the 1904 system serial 0 is 1904-01-01. Serial 1462 is 1908-01-02, because 1904 to
    // 1907 span 366+365+365+365 = 1461 days, and the custom 年月日 format 170 counts as a date.
    EXPECT_EQ(sheet.cell(2, 0), QVariant(QDate(1904, 1, 1)));
    EXPECT_EQ(sheet.cell(2, 1), QVariant(QDate(1908, 1, 2)));
    EXPECT_EQ(sheet.cell(2, 2), QVariant(12.5)) << "a number format with brackets is not a date";
    // Format 22 is a date-time, so the fraction .75 of a day gives 18:00.
    EXPECT_EQ(sheet.cell(2, 3), QVariant(QDateTime(QDate(1908, 1, 2), QTime(18, 0))));
    EXPECT_EQ(sheet.cell(2, 4), QVariant(true));
    // For a t="str" formula cell the cached <v> result is read, not the formula text.
    EXPECT_EQ(sheet.cell(2, 5), QVariant(QStringLiteral("书名!")));
    EXPECT_EQ(sheet.cell(3, 0), QVariant(QStringLiteral("next")));
    // An error cell (t="e") comes back as its text.
    EXPECT_EQ(sheet.cell(3, 1), QVariant(QStringLiteral("#N/A")));
    // A t="d" cell holds an ISO 8601 text date, which becomes a QDateTime.
    EXPECT_EQ(sheet.cell(3, 2), QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))));

    // Sheets can also be read by name. An unknown name makes readSheet return false.
    ASSERT_TRUE(reader->readSheet(QStringLiteral("说明"), &sheet, &error));
    EXPECT_EQ(sheet.cell(0, 0), QVariant(QStringLiteral("readme")));
    EXPECT_FALSE(reader->readSheet(QStringLiteral("无此表"), &sheet, &error));
}

TEST_F(WorkbookTest, ReadsXlsWorkbook)
{
    const QString path = file(QStringLiteral("books.xls"));
    // The fixture lives in Qt resources and is copied to a real file in the temporary directory
    // before opening.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/fixtures/books.xls"), path));
    QString error;
    auto reader = WorkbookReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->sheetNames(), (QStringList{QStringLiteral("图书"), QStringLiteral("Other")}));
    EXPECT_EQ(reader->activeSheetIndex(), 0);

    SheetData sheet;
    ASSERT_TRUE(reader->readSheet(0, &sheet, &error)) << error.toStdString();
    // Three rows by six columns: a header and two records. Text 0012 keeps its leading zeros and
    // whole numbers come back as doubles such as 3.0 and -2.0. A pure date comes back as QDate,
    // and one with a time of day as QDateTime.
    ASSERT_EQ(sheet.rowCount(), 3);
    ASSERT_EQ(sheet.columnCount, 6);
    EXPECT_EQ(sheet.cell(0, 4), QVariant(QStringLiteral("入库时间")));
    EXPECT_EQ(sheet.cell(1, 0), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(sheet.cell(1, 1), QVariant(QStringLiteral("三国演义")));
    EXPECT_EQ(sheet.cell(1, 2), QVariant(25.5));
    EXPECT_EQ(sheet.cell(1, 3), QVariant(3.0));
    EXPECT_EQ(sheet.cell(1, 4), QVariant(QDate(2008, 8, 8)));
    EXPECT_FALSE(sheet.cell(2, 1).isValid());
    EXPECT_EQ(sheet.cell(2, 2), QVariant(1234567.125));
    EXPECT_EQ(sheet.cell(2, 3), QVariant(-2.0));
    EXPECT_EQ(sheet.cell(2, 4), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30))));

    ASSERT_TRUE(reader->readSheet(QStringLiteral("Other"), &sheet, &error));
    EXPECT_EQ(sheet.cell(0, 0), QVariant(QStringLiteral("only")));
}

TEST_F(WorkbookTest, TakesTheSheetThatWasActiveInAnXls)
{
    // Each fixture has its active sheet at a different position, yet the sheet read is named 图书 in
    // every case. The checks therefore fail if the isolated read takes the first sheet rather than
    // the active one.
    const struct {
        const char* fixture;
        int active;
    } cases[] = {{"books.xls", 0}, {"active_second.xls", 1}, {"active_third.xls", 2}};
    for (const auto& c : cases) {
        const QString path = file(QString::fromLatin1(c.fixture));
        // QFile::copy does not overwrite an existing file, so each case needs its own destination
        // name. The fixture names differ, which gives that.
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/fixtures/") + QLatin1String(c.fixture), path));
        QString error;
        auto reader = WorkbookReader::open(path, &error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->activeSheetIndex(), c.active) << c.fixture;

        // The import reads through the child program.
        SheetData sheet;
        // readActiveSheetIsolated takes only the path, so it finds the active sheet again on its
        // own, apart from the reader opened above.
        ASSERT_TRUE(readActiveSheetIsolated(path, &sheet, &error)) << error.toStdString();
        EXPECT_EQ(sheet.name, QStringLiteral("图书")) << c.fixture;
        EXPECT_EQ(sheet.cell(1, 1), QVariant(QStringLiteral("三国演义"))) << c.fixture;
    }
}

TEST_F(WorkbookTest, RefusesWhatIsNotAWorkbook)
{
    QString error;
    // Three inputs must each fail to open with a non-empty message: a file that does not exist,
    // comma-separated text saved under an .xls name, and a zip without workbook parts. error is
    // cleared between them so each check sees only its own message.
    EXPECT_FALSE(WorkbookReader::open(file(QStringLiteral("missing.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString text = file(QStringLiteral("notes.xls"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content decides, not the .xls extension: this plain text must be refused.
    f.write("编号,名称\n1,书\n");
    f.close();
    error.clear();
    EXPECT_FALSE(WorkbookReader::open(text, &error));
    EXPECT_FALSE(error.isEmpty());

    // A zip that is no workbook.
    const QString zip = file(QStringLiteral("other.xlsx"));
    writeZip(zip, {{QStringLiteral("readme.txt"), QStringLiteral("hello")}});
    error.clear();
    EXPECT_FALSE(WorkbookReader::open(zip, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CellReference, ParsesColumnLettersAndRowNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        int row;
        int column;
    };
    // Columns are bijective base 26 with A=1. AA is 1×26+1 = 27, index 26, and XFD is
    // 24×676+6×26+4 = 16384, index 16383, the last allowed, so XFE fails. Rows run from 1 to
    // 1048576, so A0 and A1048577 fail. Lower case is accepted, and a reference must be letters
    // followed only by digits.
    const Case cases[] = {
        {"A1", true, 0, 0},        {"Z9", true, 8, 25},          {"AA10", true, 9, 26},
        {"AB12", true, 11, 27},    {"ab12", true, 11, 27},       {"XFD1048576", true, 1048575, 16383},
        {"XFE1", false, 0, 0},     {"A1048577", false, 0, 0},    {"A0", false, 0, 0},
        {"12", false, 0, 0},       {"AB", false, 0, 0},          {"A1B", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Row and column start at -1 and are compared only when parsing succeeds.
        int row = -1;
        int column = -1;
        EXPECT_EQ(parseCellReference(QString::fromLatin1(c.text), &row, &column), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
}

TEST(ExcelDates, SerialNumbersBecomeDatesAndTimes)
{
    // In the 1900 system serial 1 is 1900-01-01.
    EXPECT_EQ(excelSerialToDateTime(1), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_EQ(excelSerialToDateTime(59), QDateTime(QDate(1900, 2, 28), QTime(0, 0)));
    // Excel counts a 1900-02-29 that never was: 61 is 1 March.
    EXPECT_EQ(excelSerialToDateTime(61), QDateTime(QDate(1900, 3, 1), QTime(0, 0)));
    // Serial 39668 is 2008-08-08, and the .5 in 45351.5 is noon.
    EXPECT_EQ(excelSerialToDateTime(39668), QDateTime(QDate(2008, 8, 8), QTime(0, 0)));
    EXPECT_EQ(excelSerialToDateTime(45351.5), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    // Floating-point noise does not lose a second.
    EXPECT_EQ(excelSerialToDateTime(39668 + 59.0 / 86400 - 1e-10), QDateTime(QDate(2008, 8, 8), QTime(0, 0, 59)));
    // With the 1904 flag the count starts at serial 0 = 1904-01-01.
    EXPECT_EQ(excelSerialToDateTime(0, true), QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
}

TEST(NumberFormats, TellDatesFromNumbers)
{
    using K = NumberFormatDateKind;
    struct Case {
        int id;
        const char* code;
        K kind;
    };
    // Built-in ids 14, 22, 20 and 31 are judged by id alone with an empty code, while id 164 is
    // custom and judged by its code. Bracketed parts such as [$-804] and [Red] do not make a date,
    // but [h] counts as time. mm:ss.0 is time and mmm-yy a date, whereas 0.00E+00 and quoted
    // letters are not dates.
    const Case cases[] = {
        {0, "", K::None},
        {14, "", K::Date},
        {22, "", K::DateTime},
        {20, "", K::Time},
        {31, "", K::Date}, // the Chinese built-in yyyy"年"m"月"d"日"
        {164, "General", K::None},
        {164, "0.00", K::None},
        {164, "#,##0;[Red]-#,##0", K::None},
        {164, "0.00E+00", K::None},
        {164, "@", K::None},
        {164, "yyyy-mm-dd", K::Date},
        {164, "yyyy-mm-dd hh:mm:ss", K::DateTime},
        {164, "[$-804]yyyy\"年\"m\"月\"", K::Date},
        {164, "mmm-yy", K::Date},
        {164, "h:mm AM/PM", K::Time},
        {164, "[h]:mm", K::Time},
        {164, "mm:ss.0", K::Time},
        {164, "\"day\" 0", K::None}, // the letters are quoted
        {164, "[Red]0.00", K::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateKindOfFormat(c.id, QString::fromUtf8(c.code)), c.kind) << c.id << " " << c.code;
}

TEST(CellText, IsTheTextAnImportReads)
{
    // An invalid QVariant gives an empty string, and text passes through with its spaces.
    EXPECT_EQ(cellText(QVariant()), QString());
    EXPECT_EQ(cellText(QStringLiteral(" 三国 ")), QStringLiteral(" 三国 "));
    // Doubles print without a trailing .0 and without exponent notation even at 13 digits. 0.1 +
    // 0.2, which is not exactly 0.3 in binary, still prints as 0.3.
    EXPECT_EQ(cellText(25.0), QStringLiteral("25"));
    EXPECT_EQ(cellText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(cellText(9787510280467.0), QStringLiteral("9787510280467"));
    EXPECT_EQ(cellText(0.1 + 0.2), QStringLiteral("0.3"));
    // Dates print as yyyy-MM-dd, date-times add HH:mm:ss, and true becomes TRUE.
    EXPECT_EQ(cellText(QDate(2008, 8, 8)), QStringLiteral("2008-08-08"));
    EXPECT_EQ(cellText(QDateTime(QDate(2008, 8, 8), QTime(9, 5))), QStringLiteral("2008-08-08 09:05:00"));
    EXPECT_EQ(cellText(true), QStringLiteral("TRUE"));
}
