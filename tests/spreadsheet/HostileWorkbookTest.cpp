// Broken and hostile workbooks: each is refused with a message, or read
// within bounded memory, and never reported as read when cells were lost.
#include "spreadsheet/SheetReaderProcess.h"
#include "spreadsheet/WorkbookReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <minizip/zip.h>

using namespace shelvar;

namespace {

// The smallest sound parts: one sheet S whose relationship rId1 points at worksheets/sheet1.xml,
// one shared string and one cell format.
const char* kWorkbook = R"xml(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
 <sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)xml";
const char* kRels = R"xml(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
 <Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)xml";
const char* kStrings = R"xml(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>编号</t></si></sst>)xml";
const char* kStyles = R"xml(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs><xf numFmtId="0"/></cellXfs></styleSheet>)xml";

// Wraps the given row elements in a worksheet with the main namespace.
QByteArray sheetXml(const QByteArray& rows)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
         + "</sheetData></worksheet>";
}

// A workbook of the given parts; parts not given are the small sound ones above.
void writeWorkbook(const QString& path, QHash<QString, QByteArray> parts)
{
    // Defaults for every part. A test's own parts replace them by name, and the default sheet
    // holds a single shared-string cell A1.
    const QHash<QString, QByteArray> sound = {
        {QStringLiteral("xl/workbook.xml"), kWorkbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), kRels},
        {QStringLiteral("xl/sharedStrings.xml"), kStrings},
        {QStringLiteral("xl/styles.xml"), kStyles},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")},
    };
    for (auto it = sound.begin(); it != sound.end(); ++it)
        if (!parts.contains(it.key()))
            parts.insert(it.key(), it.value());
    // APPEND_STATUS_CREATE starts a new archive at the path. Tests that reuse a name remove the
    // old file before calling this.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    // QHash iteration order is arbitrary, so parts reach the archive in no set order.
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        ASSERT_EQ(zipOpenNewFileInZip(zip, it.key().toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_BEST_SPEED),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, it.value().constData(), unsigned(it.value().size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Reads the first sheet in this process; the error text, empty when it read.
QString readError(const QString& path, SheetData* sheet, const ReadLimits& limits = {})
{
    QString error;
    auto reader = WorkbookReader::open(path, &error, limits);
    // A failure with an empty message still returns non-empty text, so a silent refusal can never
    // pass for a successful read.
    if (!reader)
        return error.isEmpty() ? QStringLiteral("(no message)") : error;
    if (!reader->readSheet(0, sheet, &error))
        return error.isEmpty() ? QStringLiteral("(no message)") : error;
    return {};
}

// Each test gets its own temporary folder for the workbooks it writes or copies.
class HostileWorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString file(const QString& name) const { return tmp.filePath(name); }
    // Copies a test file from the :/fixtures/ resources into the temporary folder, so it can be
    // given by path to the reader or the child process.
    QString fixture(const QString& name)
    {
        const QString path = file(name);
        QFile::copy(QStringLiteral(":/fixtures/") + name, path);
        return path;
    }
};

} // namespace

TEST_F(HostileWorkbookTest, RowAndColumnNumbersPastExcelAreRefused)
{
    // Each number lies past the last row, 1048576, or past the last column, XFD = 16384 (XFE is
    // 16385), or is negative. 2147483647 is the largest 32-bit value, and 99999999999999999999
    // overflows even 64 bits.
    const QByteArray cases[] = {
        R"(<row r="2147483647"><c r="A2147483647"><v>1</v></c></row>)",
        R"(<row r="99999999999999999999"><c><v>1</v></c></row>)",
        R"(<row r="1048577"><c><v>1</v></c></row>)",
        R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)",
        R"(<row r="1"><c r="A1048577"><v>1</v></c></row>)",
        R"(<row r="-5"><c><v>1</v></c></row>)",
    };
    for (const QByteArray& rows : cases) {
        const QString path = file(QStringLiteral("big.xlsx"));
        QFile::remove(path);
        writeWorkbook(path, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)}});
        SheetData sheet;
        // Each must be refused and leave the sheet with no rows, not a partial read.
        EXPECT_FALSE(readError(path, &sheet).isEmpty()) << rows.constData();
        EXPECT_EQ(sheet.rowCount(), 0) << rows.constData();
    }
}

TEST_F(HostileWorkbookTest, FarCornersAreReadSparse)
{
    const QString path = file(QStringLiteral("corners.xlsx"));
    // A1 and XFD1048576 are the first and last cells the format allows, so this must read without
    // error.
    writeWorkbook(path, {{QStringLiteral("xl/worksheets/sheet1.xml"),
                          sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>
                                      <row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)")}});
    SheetData sheet;
    ASSERT_EQ(readError(path, &sheet), QString());
    EXPECT_EQ(sheet.rowCount(), 1048576);
    EXPECT_EQ(sheet.columnCount, 16384);
    EXPECT_EQ(sheet.cell(1048575, 16383), QVariant(2.0));
    // Held densely, the sheet would need 1048576 rows. The bound allows A1's slot plus one row of
    // 16384, the last.
    EXPECT_LE(sheet.cellSlots(), 16384 + 1) << "two rows held, not a million";
}

TEST_F(HostileWorkbookTest, InflatedSizesAndCellCountsAreBounded)
{
    // About 1.7 MB of rows that deflate to a few kilobytes.
    QByteArray rows;
    // Each row is 41 bytes, so 40000 rows make about 1.64 MB of sheet XML and 80000 cells.
    for (int r = 1; r <= 40000; ++r)
        rows += "<row><c><v>1</v></c><c><v>2</v></c></row>";
    const QString path = file(QStringLiteral("bomb.xlsx"));
    writeWorkbook(path, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)}});
    // Confirms that the repeated rows compressed well, so the limits below trip only while
    // inflating.
    ASSERT_LT(QFile(path).size(), 100000);

    SheetData sheet;
    ReadLimits part;
    // 1 MiB is below the inflated sheet part, so the per-part limit trips. The total limit below
    // trips on the same size.
    part.maxPartBytes = 1 << 20;
    EXPECT_TRUE(readError(path, &sheet, part).contains(QStringLiteral("压缩炸弹")));
    ReadLimits total;
    total.maxTotalBytes = 1 << 20;
    EXPECT_TRUE(readError(path, &sheet, total).contains(QStringLiteral("压缩炸弹")));
    ReadLimits cells;
    // 80000 cells exceed 50000.
    cells.maxCells = 50000;
    EXPECT_TRUE(readError(path, &sheet, cells).contains(QStringLiteral("上限")));
    // The refusal leaves nothing behind in sheet.
    EXPECT_EQ(sheet.rowCount(), 0);
    // Within the limits the same file reads whole.
    ASSERT_EQ(readError(path, &sheet), QString());
    EXPECT_EQ(sheet.rowCount(), 40000);
}

TEST_F(HostileWorkbookTest, BrokenPartsAreReportedNotSwallowed)
{
    // The first 90 bytes cut the sheet inside its XML.
    const QByteArray truncatedSheet = sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)").left(90);
    // The first five cases are malformed or cut-off XML. In the last one, B1 asks for shared
    // string 7 while the strings part holds only one.
    const std::pair<const char*, QByteArray> cases[] = {
        {"xl/sharedStrings.xml", R"(<sst><si><t>编号</t></si><si><t>名称</sst>)"},
        {"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"></cellXfs></styleSheet>)"},
        {"xl/workbook.xml", QByteArray(kWorkbook).left(200)},
        {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml">)"},
        {"xl/worksheets/sheet1.xml", truncatedSheet},
        // A shared string past the end: the file lost its strings.
        {"xl/worksheets/sheet1.xml", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>7</v></c></row>)")},
    };
    for (const auto& [part, xml] : cases) {
        const QString path = file(QStringLiteral("broken.xlsx"));
        QFile::remove(path);
        // Only the named part is replaced and the rest stay sound, so the error comes from that
        // part alone.
        writeWorkbook(path, {{QString::fromLatin1(part), xml}});
        SheetData sheet;
        const QString error = readError(path, &sheet);
        EXPECT_FALSE(error.isEmpty()) << part;
        EXPECT_EQ(sheet.rowCount(), 0) << part;
    }
}

TEST_F(HostileWorkbookTest, ThingsThatAreNoWorkbookGetAClearMessage)
{
    const QString encrypted = file(QStringLiteral("secret.xlsx"));
    QFile f(encrypted);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header followed by the UTF-16 name EncryptedPackage must be refused with a message
    // mentioning 密码.
    QByteArray ole = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    // 16 characters of two bytes each make 32 bytes. The length is given because the literal holds
    // zero bytes that a C-string length would stop at.
    ole += QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    f.write(ole);
    f.close();
    QString error;
    EXPECT_FALSE(WorkbookReader::open(encrypted, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("密码"))) << error.toStdString();

    const QString text = file(QStringLiteral("list.xlsx"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // A CSV line under an .xlsx name is refused as no workbook rather than read as text.
    t.write("编号,名称\n");
    t.close();
    EXPECT_FALSE(WorkbookReader::open(text, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不是Excel工作簿"))) << error.toStdString();

    // A zip cut short.
    const QString cut = file(QStringLiteral("cut.xlsx"));
    writeWorkbook(cut, {});
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::ReadWrite));
    // Halving the archive removes its end, where a zip keeps its central directory, so opening or
    // reading must fail.
    c.resize(c.size() / 2);
    c.close();
    SheetData sheet;
    EXPECT_FALSE(readError(cut, &sheet).isEmpty());
}

TEST_F(HostileWorkbookTest, XlsDimensionsPastTheFormatAreRefusedBeforeLibfreexlSizesBy)
{
    // The file claims a million rows; the format holds 65,536, and libfreexl
    // would take a cell for each before reading one.
    const QString path = fixture(QStringLiteral("huge_dimensions.xls"));
    SheetData sheet;
    // Refused in this process, with the claimed row count in the message. The second readError
    // call in the failure text runs only if the expectation fails.
    EXPECT_TRUE(readError(path, &sheet).contains(QStringLiteral("1000000 行"))) << readError(path, &sheet).toStdString();
    QString error;
    // The child process refuses it too, in its own wording, and leaves sheet empty.
    EXPECT_FALSE(readActiveSheetIsolated(path, &sheet, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("超出.xls格式的上限"))) << error.toStdString();
    EXPECT_EQ(sheet.rowCount(), 0);
}

TEST_F(HostileWorkbookTest, DamagedXlsStructureIsRefusedBeforeLibfreexlReadsIt)
{
    QFile sound(QStringLiteral(":/fixtures/books.xls"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray books = sound.readAll();
    // Guards the offsets below, which only mean something if the fixture still has this record at
    // 1599.
    ASSERT_EQ(books.mid(1599, 2), QByteArray::fromHex("fc00")) << "the string table record of books.xls";
    // Returns a copy of the fixture with a 32-bit little-endian value at the given offset. For
    // example, patched(0x30, 0x00abcdef) puts ef cd ab 00 at bytes 0x30 to 0x33.
    const auto patched = [&](qsizetype at, quint32 value) {
        QByteArray bytes = books;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (8 * i));
        return bytes;
    };
    // The string count is planted 8 bytes past the start of the record at 1599.
    const std::pair<const char*, QByteArray> cases[] = {
        {"directory past the end", patched(0x30, 0x00abcdef)},
        {"string table claiming 100,000,000 strings", patched(1599 + 8, 100'000'000)},
        {"cut inside the workbook stream", books.left(3000)},
        {"no compound file past the header", books.left(600)},
    };
    for (const auto& [what, bytes] : cases) {
        const QString path = file(QStringLiteral("damaged.xls"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        SheetData sheet;
        const QString error = readError(path, &sheet);
        // Every kind of damage must be worded 已损坏 and leave no rows.
        EXPECT_TRUE(error.contains(QStringLiteral("已损坏"))) << what << ": " << error.toStdString();
        EXPECT_EQ(sheet.rowCount(), 0) << what;
    }
}

TEST_F(HostileWorkbookTest, TheChildProcessReadsAsThisProcessDoes)
{
    const QString xls = fixture(QStringLiteral("books.xls"));
    SheetData sheet;
    QString error;
    // The fixture read through the child process gives the same sheet name, row count and typed
    // cells, dates and date-times included.
    ASSERT_TRUE(readActiveSheetIsolated(xls, &sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("图书"));
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.cell(1, 1), QVariant(QStringLiteral("三国演义")));
    EXPECT_EQ(sheet.cell(1, 4), QVariant(QDate(2008, 8, 8)));
    EXPECT_EQ(sheet.cell(2, 4), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30))));

    // The child's refusals come back as they are.
    const QString bomb = file(QStringLiteral("bomb.xlsx"));
    QByteArray rows;
    for (int r = 1; r <= 40000; ++r)
        rows += "<row><c><v>1</v></c></row>";
    writeWorkbook(bomb, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)}});
    IsolationLimits limits;
    // 256 KiB is below the sheet part of about 1 MB: 40000 one-cell rows of 26 bytes each.
    limits.read.maxPartBytes = 256 << 10;
    EXPECT_FALSE(readActiveSheetIsolated(bomb, &sheet, &error, limits));
    // The child's refusal text reaches the caller unchanged.
    EXPECT_TRUE(error.contains(QStringLiteral("压缩炸弹"))) << error.toStdString();
    EXPECT_EQ(sheet.rowCount(), 0);
}

TEST_F(HostileWorkbookTest, AReaderThatCrashesOrHangsEndsOnlyTheChild)
{
    const QString xls = fixture(QStringLiteral("books.xls"));
    struct Case {
        const char* script;
        const char* says;
    };
    // A reader that kills itself, one that sleeps past the one-second wait, and one that prints
    // output that is no sheet. The first and last are reported as 异常终止, the sleeper with 超过.
    const Case cases[] = {
        {"#!/bin/sh\nkill -SEGV $$\n", "异常终止"},
        {"#!/bin/sh\nexec sleep 30\n", "超过"},
        {"#!/bin/sh\necho garbage\n", "异常终止"},
    };
    for (const Case& c : cases) {
        const QString program = file(QStringLiteral("reader.sh"));
        // Removed first so each round writes its script fresh.
        QFile::remove(program);
        QFile p(program);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write(c.script);
        p.close();
        p.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // SHELVAR_SHEET_READER names the program that readActiveSheetIsolated starts as its
        // reader. It is cleared again at the end of each case.
        qputenv("SHELVAR_SHEET_READER", QFile::encodeName(program));
        IsolationLimits limits;
        // One second keeps the sleep 30 case short.
        limits.waitSeconds = 1;
        SheetData sheet;
        QString error;
        // Whatever the child did, the call returns false instead of ending or stalling the test
        // process.
        EXPECT_FALSE(readActiveSheetIsolated(xls, &sheet, &error, limits)) << c.script;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        qunsetenv("SHELVAR_SHEET_READER");
    }
}

TEST_F(HostileWorkbookTest, XlsFilesThatBreakLibfreexlEndInAMessage)
{
    // Found by the .xls fuzzing target. Our own outline reader refuses the
    // first two before libfreexl reads them; the others get past it: libfreexl
    // over-reads a heap buffer (as the sanitizers show; here it then gives up)
    // or crashes, which ends only the child.
    const struct {
        const char* fixture;
        const char* says;
    } cases[] = {
        // A directory chain that comes back on itself; libfreexl reads on
        // and under-reads a stack buffer converting text.
        {"freexl_stack_underflow.xls", "已损坏"},
        // A record longer than the stream; libfreexl copies 128 KiB past its buffer.
        {"freexl_heap_overread.xls", "已损坏"},
        {"freexl_heap_overread_open.xls", "没有工作表"},
        // Sound structure, damaged globals: libfreexl dies of SIGSEGV while opening it.
        {"freexl_segv.xls", "异常终止"},
    };
    for (const auto& c : cases) {
        const QString path = fixture(QString::fromLatin1(c.fixture));
        SheetData sheet;
        QString error;
        // Each must fail with the listed wording and no rows, whether the reader's own checks
        // refused it, libfreexl gave up, or the child died.
        EXPECT_FALSE(readActiveSheetIsolated(path, &sheet, &error)) << c.fixture;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << c.fixture << ": " << error.toStdString();
        EXPECT_EQ(sheet.rowCount(), 0) << c.fixture;
    }
}
