// The column tables and cleaning rules of the Excel imports, the running
// record number, and whole runs of the four imports against the database.
#include "db/Money.h"
#include "import/ExcelImport.h"
#include "spreadsheet/WorkbookReader.h"
#include "support/Desk.h"
#include "support/Together.h"

#include <gtest/gtest.h>

using namespace shelvar;
using namespace shelvar::import;
using shelvar::test::Desk;
using shelvar::test::testNow;

namespace {

// The cleaned value of one named list-B column of an import, from a row in
// which only that column is filled.
QVariant cleaned(ImportKind kind, const QString& column, const QString& cell)
{
    // Builds a row with every sheet column empty except the named one. It runs cleanRow with a
    // fixed clock and returns the cleaned value at that column's index.
    const ImportTable& t = ImportTable::of(kind);
    QStringList cells;
    int at = -1;
    for (int i = 0; i < t.columns.size(); ++i) {
        cells << QString();
        if (t.columns[i].listName == column)
            at = i;
    }
    // A name missing from the table fails this check, with the name printed.
    EXPECT_GE(at, 0) << column.toStdString();
    cells[at] = cell;
    // A fixed clock makes the defaults that take today's date match testNow().date().
    FixedClock clock(testNow());
    return cleanRow(t, cells, clock, QStringLiteral("管理员甲")).value(at);
}

// Dereferences the parse result, so it takes only texts that parse.
QVariant money(const char* text) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(text))); }

// A sheet held in memory: a header row, then rows of cell texts.
SheetData sheetOf(const QStringList& header, const QList<QStringList>& rows)
{
    // The header goes in row 0 and data starts at row 1. Empty texts are not set, so a wholly
    // empty row stores no cells, which is what makes it count as skipped.
    SheetData sheet;
    for (int c = 0; c < header.size(); ++c)
        sheet.setCell(0, c, header[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                sheet.setCell(r + 1, c, rows[r][c]);
    return sheet;
}

struct SheetRun {
    ImportResult result;
    // The statement of the last failed row, empty when no row failed.
    QString lastStatement;
};

// By default the numbering keeps the sheet's own numbers. A non-null db lets each concurrent
// worker import through its own connection instead of the Desk's.
SheetRun runSheet(Desk& d, ImportKind kind, const SheetData& sheet, RecordNumbering numbering = {false, false, {}, {}},
             Db* db = nullptr)
{
    const ImportTable& t = ImportTable::of(kind);
    SheetImporter importer(t, std::move(numbering), d.clock, d.state.currentAdmin, QStringLiteral("a"));
    SheetRows rows(sheet, t.sheetColumns());
    Progress progress;
    SheetRun run;
    run.result = runImport(db ? *db : d.db(), rows, importer, progress, 3);
    if (!run.result.failed.isEmpty())
        run.lastStatement = run.result.failed.last().statement;
    return run;
}

} // namespace

TEST(ExcelImportRules, CellsAreCleanedByTheirColumnRule)
{
    const QDate today = testNow().date();
    struct Case {
        ImportKind kind;
        const char* column;
        const char* cell;
        QVariant expected;
    };
    // The rules shown by the cases are these. A price that does not parse becomes 0. A quantity
    // that does not parse, or that overflows 32 bits, becomes 1. An invalid or missing entry date
    // becomes today, and a date with a time keeps the date only. A blank title or barcode becomes
    // "n". 名称 is trimmed while 出版社 is kept raw, and quotes pass through unchanged.
    const Case cases[] = {
        {ImportKind::Books, "价格", "25.00", money("25")},
        {ImportKind::Books, "价格", "12.5", money("12.5")},
        {ImportKind::Books, "价格", "abc", money("0")},
        {ImportKind::Books, "价格", "", money("0")},
        {ImportKind::Books, "数量", "007", 7},
        {ImportKind::Books, "数量", "abc", 1},
        {ImportKind::Books, "数量", "", 1},
        {ImportKind::Books, "数量", "99999999999", 1}, // past 32 bits
        {ImportKind::Books, "种次号", "x", 0},
        {ImportKind::Books, "借出次数", "3", 3},
        {ImportKind::Books, "入库时间", "2008-8-8", QDate(2008, 8, 8)},
        {ImportKind::Books, "入库时间", "2008/08/09 10:30", QDate(2008, 8, 9)},
        {ImportKind::Books, "入库时间", "2008-02-30", today},
        {ImportKind::Books, "入库时间", "昨天", today},
        {ImportKind::Books, "入库时间", "", today},
        {ImportKind::Books, "条形码", "  ", QStringLiteral("n")},
        {ImportKind::Books, "名称", " 三国 ", QStringLiteral("三国")},
        {ImportKind::Books, "名称", "", QStringLiteral("n")},
        {ImportKind::Books, "出版社", " 中华 ", QStringLiteral(" 中华 ")}, // raw
        {ImportKind::Books, "作者", "O'Brien \"Jr\"", QStringLiteral("O'Brien \"Jr\"")},
        {ImportKind::Books, "页数", "", QStringLiteral("0")},
        {ImportKind::Periodicals, "物品级别", "", QStringLiteral("普通")},
        {ImportKind::Periodicals, "状态", "", QStringLiteral("正常")},
        {ImportKind::Readers, "类别", "", QStringLiteral("普通")},
        {ImportKind::Readers, "有效期", "", QDate(2049, 12, 10)},
        {ImportKind::Readers, "有效期", "2030-1-2", QDate(2030, 1, 2)},
        {ImportKind::Readers, "登记人", "", QStringLiteral("管理员甲 导入的")},
        {ImportKind::Readers, "登记日期", "", today},
        {ImportKind::Readers, "累计借阅次数", " 12 ", 12},
        {ImportKind::Readers, "卡内金额", " 8.50 ", money("8.5")},
        {ImportKind::Loans, "已还", "yes", QStringLiteral("否")},
        {ImportKind::Loans, "已还", " 是 ", QStringLiteral("是")},
        {ImportKind::Loans, "借阅日期", "", QDate(1999, 1, 1)},
        {ImportKind::Loans, "归还日期", "x", QDate(2000, 1, 1)},
        {ImportKind::Loans, "应还日期", "", QDate(2000, 2, 1)},
        {ImportKind::Loans, "读者卡号CardId", "", QStringLiteral("n")},
        {ImportKind::Loans, "类别", "", QStringLiteral("图书")},
        {ImportKind::Loans, "实际租期", "5", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleaned(c.kind, QString::fromUtf8(c.column), QString::fromUtf8(c.cell)), c.expected)
            << int(c.kind) << " " << c.column << " [" << c.cell << "]";
}

TEST(ExcelImportRules, TablesHaveTheirListsAndFixedColumns)
{
    // Books and Readers list more statement columns than sheet columns. The extra columns get
    // values that are not read from the sheet.
    EXPECT_EQ(ImportTable::of(ImportKind::Books).sheetColumns(), 31);
    EXPECT_EQ(ImportTable::of(ImportKind::Books).statementOrder.size(), 32);
    EXPECT_EQ(ImportTable::of(ImportKind::Periodicals).sheetColumns(), 27);
    EXPECT_EQ(ImportTable::of(ImportKind::Periodicals).listB.size(), 31);
    EXPECT_EQ(ImportTable::of(ImportKind::Periodicals).listB.last(), QStringLiteral("n"));
    EXPECT_EQ(ImportTable::of(ImportKind::Readers).sheetColumns(), 19);
    EXPECT_EQ(ImportTable::of(ImportKind::Readers).statementOrder.size(), 22);
    EXPECT_EQ(ImportTable::of(ImportKind::Loans).sheetColumns(), 24);
    EXPECT_EQ(ImportTable::of(ImportKind::Books).listB.value(19), QStringLiteral("种次号"));
}

TEST(ExcelImportRules, RecordNumbersRunWithoutOverflow)
{
    const QDateTime now(QDate(2025, 1, 2), QTime(10, 30));
    struct Case {
        bool byDateTime;
        bool fromStart;
        const char* start;
        QStringList expected; // for rows 2, 3, 4
    };
    // With a start value, numbers count up as decimal strings: they grow past ten digits, and
    // leading zeros are dropped ("0099" becomes 99). By date and time, numbers begin with the
    // clock's digits 2501021030 and rise by one per row, and a start value moves them one further.
    // With neither, the text passed in is returned as it is.
    const Case cases[] = {
        {false, true, "1000", {"1000", "1001", "1002"}},
        {false, true, "2503141030", {"2503141030", "2503141031", "2503141032"}},
        {false, true, "9999999998", {"9999999998", "9999999999", "10000000000"}},
        {false, true, "0099", {"99", "100", "101"}},
        {true, false, "1000", {"25010210302", "25010210303", "25010210304"}},
        {true, true, "1000", {"25010210303", "25010210304", "25010210305"}},
        {false, false, "1000", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        RecordNumbering n(c.byDateTime, c.fromStart, QString::fromLatin1(c.start), now);
        QStringList got;
        got << n.next(2, QStringLiteral("a")) << n.next(3, QStringLiteral("b")) << n.next(4, QStringLiteral("c"));
        EXPECT_EQ(got, c.expected) << c.byDateTime << c.fromStart << c.start;
    }
    // Incrementing works on the digit string itself, so twenty nines carry into twenty-one digits
    // with no integer overflow.
    EXPECT_EQ(RecordNumbering::increment(QStringLiteral("99999999999999999999")), QStringLiteral("100000000000000000000"));
}

TEST(ExcelImport, BooksGoInWithDefaultsAndQuotesIntact)
{
    Desk d;
    QStringList full(31);
    full[0] = QStringLiteral("B1");
    full[2] = QStringLiteral("O'Neil 的 \"书\"");
    full[4] = QStringLiteral("人民'出版社");
    full[6] = QStringLiteral("25.00");
    full[8] = QStringLiteral("abc");
    full[24] = QStringLiteral("notadate");
    QStringList second(31);
    second[0] = QStringLiteral("B2");
    second[6] = QStringLiteral("abc");
    second[24] = QStringLiteral("2008-8-8");
    // The middle row is wholly empty and is counted as skipped, not as failed.
    const SheetData sheet = sheetOf(ImportTable::of(ImportKind::Books).listB, {full, QStringList(31), second});
    const SheetRun run = runSheet(d, ImportKind::Books, sheet);
    EXPECT_EQ(run.result.imported, 2);
    EXPECT_EQ(run.result.skipped, 1) << "the wholly empty row";
    EXPECT_TRUE(run.result.failed.isEmpty());

    const auto b1 = d.db().first(QStringLiteral("select 名称, 出版社, 价格, 数量, 条形码, 状态, 入库时间, 页数 from 图书 where 编号 = ?"),
                                 {QStringLiteral("B1")});
    ASSERT_TRUE(b1);
    EXPECT_EQ(b1->value(0).toString(), QStringLiteral("O'Neil 的 \"书\""));
    EXPECT_EQ(b1->value(1).toString(), QStringLiteral("人民'出版社"));
    EXPECT_EQ(Money::fromVariant(b1->value(2)), *Money::parse(QStringLiteral("25")));
    // Defaults filled in: a quantity that does not parse gives 1, the barcode and the status get
    // fixed values, and an entry date that does not parse gives today.
    EXPECT_EQ(b1->value(3).toInt(), 1);
    EXPECT_EQ(b1->value(4).toString(), QStringLiteral("n"));
    EXPECT_EQ(b1->value(5).toString(), QStringLiteral("正常"));
    EXPECT_EQ(Db::toDate(b1->value(6)), testNow().date());
    EXPECT_EQ(b1->value(7).toString(), QStringLiteral("0"));
    const auto b2 = d.db().first(QStringLiteral("select 价格, 入库时间, 名称 from 图书 where 编号 = ?"), {QStringLiteral("B2")});
    ASSERT_TRUE(b2);
    // B2's price that does not parse is stored as zero.
    EXPECT_TRUE(Money::fromVariant(b2->value(0)).isZero());
    EXPECT_EQ(Db::toDate(b2->value(1)), QDate(2008, 8, 8));
    EXPECT_EQ(b2->value(2).toString(), QStringLiteral("n"));
}

TEST(ExcelImport, DuplicateAndEmptyNumbersAreFailedRowsWithReasons)
{
    Desk d;
    // An existing B1, so the first sheet row collides with it.
    d.addBook(QStringLiteral("B1"), QStringLiteral("已有"));
    auto row = [](const char* no, const char* barcode, const char* title) {
        QStringList r(31);
        r[0] = QString::fromUtf8(no);
        r[1] = QString::fromUtf8(barcode);
        r[2] = QString::fromUtf8(title);
        r[24] = QStringLiteral("2009-1-2");
        return r;
    };
    const SheetData sheet = sheetOf(ImportTable::of(ImportKind::Books).listB,
                                    {row("B1", "111", "重复"), row("", "222", "无号"), row("B3", "333", "好书")});
    const SheetRun run = runSheet(d, ImportKind::Books, sheet);
    EXPECT_EQ(run.result.imported, 1);
    ASSERT_EQ(run.result.failed.size(), 2);
    // Row numbers count the header as row 1, so the first data row is 2.
    EXPECT_EQ(run.result.failed[0].row.number, 2);
    // The description is the barcode and the title, separated by a space.
    EXPECT_EQ(run.result.failed[0].description, QStringLiteral("111 重复"));
    EXPECT_FALSE(run.result.failed[0].reason.isEmpty()) << "the database's reason";
    // The failed statement is kept as text in the "a" style: strings in double quotes and dates
    // between # signs.
    EXPECT_TRUE(run.result.failed[0].statement.startsWith(QStringLiteral("insert into 图书(编号,条形码,名称,出版社,")));
    EXPECT_TRUE(run.result.failed[0].statement.contains(QStringLiteral("values(\"B1\",\"111\",\"重复\",")));
    EXPECT_TRUE(run.result.failed[0].statement.contains(QStringLiteral("#2009-01-02#")));
    EXPECT_EQ(run.result.failed[1].row.number, 3);
    EXPECT_TRUE(run.result.failed[1].reason.contains(QStringLiteral("编号为空")));
    EXPECT_EQ(d.count("select count(*) from 图书"), 2);
    // The existing B1 keeps its title, so the failed row changed nothing.
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 名称 from 图书 where 编号 = 'B1'")).toString(), QStringLiteral("已有"));
}

TEST(ExcelImport, NumberingFromTheStartValue)
{
    Desk d;
    QList<QStringList> rows;
    for (const char* t : {"甲", "乙", "丙"}) {
        QStringList r(31);
        r[2] = QString::fromUtf8(t);
        rows << r;
    }
    const SheetRun run = runSheet(d, ImportKind::Books, sheetOf(ImportTable::of(ImportKind::Books).listB, rows),
                             RecordNumbering(false, true, QStringLiteral("1000"), testNow()));
    EXPECT_EQ(run.result.imported, 3);
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 编号 from 图书 where 名称 = '丙'")).toString(), QStringLiteral("1002"));
    EXPECT_EQ(d.count("select count(*) from 图书 where 编号 in ('1000', '1001', '1002')"), 3);
}

TEST(ExcelImport, ReadersStopAtTheFirstRowWithoutNumberOrName)
{
    Desk d;
    QList<QStringList> rows;
    for (int r = 2; r <= 12; ++r) {
        QStringList cells(19);
        cells[0] = QStringLiteral("R%1").arg(r);
        // Sheet row 10 has no name. Rows 2 to 9 go in, 8 rows, and rows 10 to 12, 3 rows, are
        // never read.
        cells[1] = r == 10 ? QString() : QStringLiteral("读者%1").arg(r);
        rows << cells;
    }
    const SheetRun run = runSheet(d, ImportKind::Readers, sheetOf(ImportTable::of(ImportKind::Readers).listB, rows));
    EXPECT_EQ(run.result.imported, 8);
    ASSERT_TRUE(run.result.stoppedAt);
    EXPECT_EQ(*run.result.stoppedAt, 10);
    EXPECT_EQ(run.result.notRead, 3);
    EXPECT_EQ(d.count("select count(*) from 读者库"), 8);
    EXPECT_EQ(d.count("select count(*) from 读者库 where 读者编号 = 'R11'"), 0);
    const QStringList summary = summaryLines(run.result);
    EXPECT_EQ(summary.value(0), QStringLiteral("成功导入了8行"));
    EXPECT_EQ(summary.value(1), QStringLiteral("导入失败了0行"));
    EXPECT_TRUE(summary.value(2).contains(QStringLiteral("第10行"))) << summary.join(u'|').toStdString();

    // R2's columns that were not filled get their defaults, including the registrar text built
    // from the current admin.
    const auto r2 = d.db().first(QStringLiteral("select 密码, 状态, 未还数量, 类别, 登记人, 有效期 from 读者库 where 读者编号 = 'R2'"));
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->value(0).toString(), QStringLiteral("6039"));
    EXPECT_EQ(r2->value(1).toString(), QStringLiteral("正常"));
    EXPECT_EQ(r2->value(2).toInt(), 0);
    EXPECT_EQ(r2->value(3).toString(), QStringLiteral("普通"));
    EXPECT_EQ(r2->value(4).toString(), QStringLiteral("管理员甲 导入的"));
    EXPECT_EQ(Db::toDate(r2->value(5)), QDate(2049, 12, 10));
}

TEST(ExcelImport, LoansSkipRowsWithoutNumberOrTitleAndChangeNoCounter)
{
    Desk d;
    d.addBook(QStringLiteral("B1"), QStringLiteral("三国"), 2);
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
    auto loan = [](const char* no, const char* title, const char* returned) {
        QStringList r(24);
        r[0] = QStringLiteral("R1");
        r[4] = QString::fromUtf8(no);
        r[5] = QString::fromUtf8(title);
        r[13] = QString::fromUtf8(returned);
        return r;
    };
    const SheetData sheet = sheetOf(ImportTable::of(ImportKind::Loans).listB,
                                    {loan("B1", "三国", "yes"), loan("", "无号", "是"), loan("B1", "", "是"), loan("B1", "三国", "是")});
    const SheetRun run = runSheet(d, ImportKind::Loans, sheet);
    EXPECT_EQ(run.result.imported, 2);
    EXPECT_EQ(run.result.skipped, 2);
    EXPECT_TRUE(run.result.failed.isEmpty());
    EXPECT_EQ(d.count("select count(*) from 借出记录"), 2);
    EXPECT_EQ(d.count("select count(*) from 借出记录 where 已还 = '否'"), 1);
    // An empty borrow date is stored as 1999-01-01.
    EXPECT_EQ(Db::toDate(d.db().scalar(QStringLiteral("select min(借阅日期) from 借出记录"))), QDate(1999, 1, 1));
    // Importing loans writes loan records only: the book's stock stays 2 and the reader's
    // outstanding count stays 0.
    EXPECT_EQ(d.count("select 数量 from 图书 where 编号 = 'B1'"), 2);
    EXPECT_EQ(d.count("select coalesce(未还数量, 0) from 读者库 where 读者编号 = 'R1'"), 0);
    EXPECT_TRUE(summaryLines(run.result).value(2).contains(QStringLiteral("跳过了2行")));
}

TEST(ExcelImport, PeriodicalsGoInWithTheirDefaults)
{
    Desk d;
    QStringList r(27);
    r[0] = QStringLiteral("Q1");
    r[1] = QStringLiteral("读者文摘");
    r[17] = QStringLiteral("8.00");
    const SheetRun run = runSheet(d, ImportKind::Periodicals, sheetOf(ImportTable::of(ImportKind::Periodicals).listB, {r}));
    EXPECT_EQ(run.result.imported, 1);
    const auto q = d.db().first(QStringLiteral("select 状态, 物品级别, 价格, 条形码, 数量 from 期刊 where 编号 = 'Q1'"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("正常"));
    EXPECT_EQ(q->value(1).toString(), QStringLiteral("普通"));
    EXPECT_EQ(Money::fromVariant(q->value(2)), *Money::parse(QStringLiteral("8")));
    EXPECT_EQ(q->value(3).toString(), QStringLiteral("n"));
    EXPECT_EQ(q->value(4).toInt(), 1);
}

TEST(ExcelImport, TwoWorkstationsImportingTheSameSheetTakeEachRowOnce)
{
    Desk d;
    QList<QStringList> rows;
    for (int i = 0; i < 40; ++i) {
        QStringList r(31);
        r[0] = QStringLiteral("T%1").arg(i);
        r[2] = QStringLiteral("书%1").arg(i);
        rows << r;
    }
    const SheetData sheet = sheetOf(ImportTable::of(ImportKind::Books).listB, rows);
    std::atomic<int> imported = 0;
    std::atomic<int> failed = 0;
    // Both workers import the same 40 rows, each on its own connection. Each row goes in once, so
    // the combined totals are 40 imported and 40 failed.
    test::together(d.t.location(), 2, [&](Db& db, int) {
        const SheetRun run = runSheet(d, ImportKind::Books, sheet, {false, false, {}, {}}, &db);
        imported += int(run.result.imported);
        failed += int(run.result.failed.size());
    });
    EXPECT_EQ(imported, 40);
    EXPECT_EQ(failed, 40);
    EXPECT_EQ(d.count("select count(*) from 图书"), 40);
}
