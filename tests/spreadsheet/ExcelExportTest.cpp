// Exports into workbooks: what is written, in which order and with which
// cell types, and what the operator is told when no program can open it.
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/WorkbookReader.h"
#include "db/Db.h"
#include "db/Money.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "widgets/DataGridModel.h"
#include "widgets/ModelRoles.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

using namespace shelvar;

namespace {

// Every export lands in a temporary folder of its own, and the launcher only
// records what it was asked to open.
class ExportTest : public ::testing::Test {
protected:
    // Points TMPDIR at tmp so that each export lands in this test's own folder, which the path
    // checks rely on. It also swaps the launcher for one that records every path it is given and
    // answers with programAvailable, so nothing is actually started.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        savedTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        // The launcher that this call replaces is kept and put back in TearDown.
        previousLauncher = setSpreadsheetLauncher([this](const QString& path) {
            opened << path;
            return programAvailable;
        });
    }
    void TearDown() override
    {
        setSpreadsheetLauncher(previousLauncher);
        // A TMPDIR that was unset is unset again rather than left set to an empty value.
        if (savedTmpDir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
    }

    // Opens the workbook and reads its first sheet. Any failure is recorded against the test with
    // the reader's message, and the sheet then comes back empty.
    SheetData readBack(const QString& path)
    {
        QString error;
        auto reader = WorkbookReader::open(path, &error);
        EXPECT_TRUE(reader) << error.toStdString();
        SheetData sheet;
        if (reader) {
            EXPECT_TRUE(reader->readSheet(0, &sheet, &error)) << error.toStdString();
        }
        return sheet;
    }

    QTemporaryDir tmp;
    QByteArray savedTmpDir;
    SpreadsheetLauncher previousLauncher;
    QStringList opened;
    // Tests set this to false to act as if no spreadsheet program could open the file.
    bool programAvailable = true;
    // Lives as long as the fixture, so messages from every export in a test collect in
    // prompt.messages.
    test::ScriptedPrompt prompt;
};

// The XML of the first sheet, as written.
QString sheetXml(const QString& path)
{
    // Returns an empty string when the file is not a zip or has no first sheet part. The part is
    // read in 4096-byte chunks until unzReadCurrentFile reports the end or an error.
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return {};
    QByteArray data;
    if (unzLocateFile(zip, "xl/worksheets/sheet1.xml", 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[4096];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return QString::fromUtf8(data);
}

// The <c> element of one cell, e.g. "D2".
QString cellXml(const QString& xml, const QString& reference)
{
    // Matches the cell either as a self-closing element or up to its first closing tag.
    // captured(0) is the whole element, or empty when the reference is absent. For D2 the pattern
    // starts with <c r="D2".
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(reference));
    return re.match(xml).captured(0);
}

double columnWidth(const QString& xml, int column)
{
    // Counts only a col element covering exactly that one column. Columns are 1-based, so 2 is the
    // long name and 3 the price. A missing element gives 0 because the empty capture converts to
    // 0.0.
    const QRegularExpression re(QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"([0-9.]+)\"").arg(column));
    return re.match(xml).captured(1).toDouble();
}

} // namespace

TEST_F(ExportTest, DataSetGivesFieldNamesThenTypedRecordsInOrder)
{
    // Each of the four headers carries a caption for display and a field name under FieldNameRole.
    // The sheet's first row must hold the field names, not the captions.
    QStandardItemModel model(0, 4);
    const QStringList fields = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("价格"),
                                QStringLiteral("入库时间")};
    for (int c = 0; c < 4; ++c) {
        model.setHeaderData(c, Qt::Horizontal, QStringLiteral("caption %1").arg(c), Qt::DisplayRole);
        model.setHeaderData(c, Qt::Horizontal, fields[c], FieldNameRole);
    }
    auto addRow = [&](const QVariantList& values) {
        QList<QStandardItem*> items;
        for (const QVariant& v : values) {
            auto* item = new QStandardItem;
            // Values go in typed under EditRole: a code string with leading zeros, a double price,
            // a null price and date-times.
            item->setData(v, Qt::EditRole);
            items << item;
        }
        model.appendRow(items);
    };
    addRow({QStringLiteral("0007"), QStringLiteral("三国演义"), 25.5, QDateTime(QDate(2008, 8, 8), QTime(0, 0))});
    addRow({QStringLiteral("0003"), QStringLiteral("一本书名很长很长很长的书"), QVariant(),
            QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30))});

    // With programAvailable true, the export hands the written path to the launcher exactly once
    // and shows no message.
    const QString path = ExportDataSetToExcel(nullptr, &model);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
    EXPECT_TRUE(path.startsWith(tmp.path())) << "kept in the temporary folder";
    EXPECT_TRUE(path.endsWith(QLatin1String(".xlsx")));

    const SheetData sheet = readBack(path);
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.row(0), (QVariantList{fields[0], fields[1], fields[2], fields[3]}));
    // The first record's midnight date-time reads back as a plain QDate, while the second, with a
    // time of day, stays a QDateTime. The null price stays a null cell.
    EXPECT_EQ(sheet.row(1), (QVariantList{QStringLiteral("0007"), QStringLiteral("三国演义"), 25.5,
                                           QDate(2008, 8, 8)}));
    EXPECT_EQ(sheet.row(2), (QVariantList{QStringLiteral("0003"), QStringLiteral("一本书名很长很长很长的书"), QVariant(),
                                           QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30))}));

    // As written: the price a number cell, the date a serial day number with a date style.
    const QString xml = sheetXml(path);
    // The price carries no type attribute: a plain number cell.
    EXPECT_EQ(cellXml(xml, QStringLiteral("C2")), QStringLiteral("<c r=\"C2\"><v>25.5</v></c>"));
    const QString date = cellXml(xml, QStringLiteral("D2"));
    // 39668 is the day count for 8 August 2008, counted as spreadsheets count days from 30
    // December 1899: 39448 for 1 January 2008 plus 220 days. The s attribute gives the cell a
    // style.
    EXPECT_TRUE(date.contains(QLatin1String("<v>39668</v>")) && date.contains(QLatin1String(" s=\"")))
        << date.toStdString();
    // Columns are fitted: the long title's column is wider than the price's.
    EXPECT_GT(columnWidth(xml, 2), columnWidth(xml, 3) + 10);
}

TEST_F(ExportTest, DataSetFetchesEveryRecordAndFallsBackToCaptions)
{
    // A query model hands out its rows in batches; the export takes them all.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t(编号 INTEGER, 备注 TEXT)")));
        ASSERT_TRUE(db.transaction());
        q.prepare(QStringLiteral("insert into t values(?, ?)"));
        // 600 rows in one transaction. Odd numbers get 单 and even numbers a null string, so the
        // descending order below starts with a null.
        for (int i = 1; i <= 600; ++i) {
            q.addBindValue(i);
            q.addBindValue(i % 2 ? QVariant(QStringLiteral("单")) : QVariant(QMetaType(QMetaType::QString)));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());

        QSqlQueryModel model;
        model.setQuery(QStringLiteral("select 编号, 备注 from t order by 编号 desc"), db);
        // The model holds only its first batch at this point. An export that trusted rowCount
        // alone would write fewer than 600 records.
        ASSERT_TRUE(model.canFetchMore()) << "the test needs a model that fetches in batches";

        const QString path = ExportDataSetToExcel(nullptr, &model);
        const SheetData sheet = readBack(path);
        ASSERT_EQ(sheet.rowCount(), 601);
        // A query model sets no FieldNameRole, so the header row comes from its captions, which
        // here are the column names.
        EXPECT_EQ(sheet.row(0), (QVariantList{QStringLiteral("编号"), QStringLiteral("备注")}));
        // Integers read back as doubles. 600 is even, so its remark is null, and 599 is odd.
        EXPECT_EQ(sheet.row(1), (QVariantList{600.0, QVariant()}));
        EXPECT_EQ(sheet.row(2), (QVariantList{599.0, QStringLiteral("单")}));
        EXPECT_EQ(sheet.row(600), (QVariantList{1.0, QStringLiteral("单")}));
    }
    // A connection can be removed only once every QSqlDatabase and model using it has gone, which
    // is why they live in the inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("export"));
}

TEST_F(ExportTest, EmptyDataSetWritesTheHeaderRowOnly)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("读者编号"), QStringLiteral("读者姓名")});
    // With no records the file is still written and named, and only the header labels reach the
    // sheet.
    const QString path = ExportDataSetToExcel(nullptr, &model);
    ASSERT_FALSE(path.isEmpty());
    const SheetData sheet = readBack(path);
    ASSERT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.row(0), (QVariantList{QStringLiteral("读者编号"), QStringLiteral("读者姓名")}));
}

TEST_F(ExportTest, ListViewGivesCaptionsThenOneRowPerItem)
{
    QTreeWidget list;
    list.setColumnCount(3);
    // The empty third caption reads back as a null cell in the header row.
    list.setHeaderLabels({QStringLiteral("0"), QStringLiteral("1"), QString()});
    // With no items the export returns an empty path without calling the launcher or showing a
    // message.
    EXPECT_TRUE(ExportListViewToExcel(nullptr, &list).isEmpty()) << "no rows: nothing happens";
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty());

    new QTreeWidgetItem(&list, {QStringLiteral("12"), QStringLiteral("007"), QStringLiteral("三国")});
    // The empty text in the second column becomes a null cell in the sheet.
    new QTreeWidgetItem(&list, {QStringLiteral("5"), QString(), QStringLiteral("末列")});
    const QString path = ExportListViewToExcel(nullptr, &list);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(opened, QStringList{path});

    const SheetData sheet = readBack(path);
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.row(0), (QVariantList{QStringLiteral("0"), QStringLiteral("1"), QVariant()}));
    // The list's texts stay texts: "007" keeps its zeros.
    EXPECT_EQ(sheet.row(1), (QVariantList{QStringLiteral("12"), QStringLiteral("007"), QStringLiteral("三国")}));
    EXPECT_EQ(sheet.row(2), (QVariantList{QStringLiteral("5"), QVariant(), QStringLiteral("末列")}));
}

TEST_F(ExportTest, WithoutASpreadsheetProgramTheOperatorGetsThePath)
{
    // The launcher now reports failure, so each export must tell the operator where its file is.
    programAvailable = false;
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 1);
    const QString dataSetPath = ExportDataSetToExcel(nullptr, &model);

    QTreeWidget list;
    new QTreeWidgetItem(&list, {QStringLiteral("1")});
    const QString listPath = ExportListViewToExcel(nullptr, &list);

    ASSERT_EQ(prompt.messages.size(), 2);
    // The two exports word the message differently. Each ends with its own file's path after a
    // line break, and both use the same 错误 title.
    EXPECT_EQ(prompt.messages[0], QStringLiteral("系统没excel，不能导出Excel！\n") + dataSetPath);
    EXPECT_EQ(prompt.messages[1], QStringLiteral("NO excel ！\n") + listPath);
    EXPECT_EQ(prompt.titles, (QStringList{QStringLiteral("错误"), QStringLiteral("错误")}));
    // The files stay, each under its own name.
    EXPECT_NE(dataSetPath, listPath);
    EXPECT_TRUE(QFile::exists(dataSetPath));
    EXPECT_TRUE(QFile::exists(listPath));
}

TEST(SpreadsheetProgram, IsLookedUpInTheSearchPath)
{
    QTemporaryDir bin;
    // An empty folder holds no candidate.
    EXPECT_EQ(findSpreadsheetProgram({bin.path()}), QString());

    QFile program(bin.filePath(QStringLiteral("localc")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // A file with the right name is not enough.
    EXPECT_EQ(findSpreadsheetProgram({bin.path()}), QString()) << "not executable yet";
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    // Once the owner may run it, its full path comes back.
    EXPECT_EQ(findSpreadsheetProgram({bin.path()}), program.fileName());
}

// A sorted, filtered list is exported as its own statement reads it, one
// row after another; a cancelled export leaves no file.
TEST_F(ExportTest, GridExportWritesTheSortedFilteredStatementAndCancelLeavesNothing)
{
    // TestDb supplies the 图书 table. 700 books are inserted, and every fifth one (i = 0, 5, 10 and
    // so on) has no author.
    test::TestDb t;
    t.db().transact([&] {
        for (int i = 0; i < 700; ++i)
            t.db().execute(QStringLiteral("insert into 图书(编号, 名称, 作者, 数量, 价格) values (?, ?, ?, ?, ?)"),
                           {QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i),
                            i % 5 ? QVariant(QStringLiteral("作者%1").arg(i % 7)) : QVariant(), i % 4,
                            QVariant::fromValue(Money::fromUnits(i % 9 * 2500))});
    });
    DataGridModel model(t.db());
    model.setKeyField(QStringLiteral("编号"));
    model.setQuery(QStringLiteral("select 编号, 名称, 作者, 数量, 价格 from 图书"));
    model.setSort(QStringLiteral("价格"), Qt::DescendingOrder);
    // Sorts by price, highest first, and keeps only authors containing 作者. That drops the 140
    // books without an author: 700 - 140 = 560 rows.
    model.setFilter(QStringLiteral("作者"), GridFilter::contains(QStringLiteral("作者")));

    const QString path = tmp.filePath(QStringLiteral("list.xlsx"));
    QString error;
    // The lookup at position 1 adds a 标记 column, filled by running its statement with each row's
    // key, 编号. It pushes the query's columns right, so the price, query column 4, sits in sheet
    // column 5.
    const QList<ExportLookup> lookups{{1, QStringLiteral("标记"), QStringLiteral("select 名称 || '!' from 图书 where 编号 = ?")}};
    const qint64 written = writeGridToXlsx(model, path, lookups, {}, &error);
    // The expected rows come from running the model's own select with its parameters, so order and
    // filter are checked as the model states them.
    const QList<QSqlRecord> expected = t.db().all(model.query().select().sql, model.query().select().params);
    // writeGridToXlsx returns the number of records written, or -1 on the cancelled call below.
    ASSERT_EQ(written, expected.size()) << error.toStdString();
    ASSERT_EQ(expected.size(), 560);
    const SheetData sheet = readBack(path);
    ASSERT_EQ(sheet.rowCount(), 561);
    EXPECT_EQ(sheet.cell(0, 1).toString(), QStringLiteral("标记"));
    for (int r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(sheet.cell(r + 1, 0).toString(), expected[r].value(0).toString());
        EXPECT_EQ(sheet.cell(r + 1, 1).toString(), expected[r].value(1).toString() + u'!');
        EXPECT_DOUBLE_EQ(sheet.cell(r + 1, 5).toDouble(), expected[r].value(4).toDouble());
    }

    const QString cancelled = tmp.filePath(QStringLiteral("cancelled.xlsx"));
    // A progress callback that returns false cancels the export: -1 comes back and no file is left
    // at the target path.
    EXPECT_EQ(writeGridToXlsx(model, cancelled, {}, [](qint64, qint64) { return false; }, &error), -1);
    EXPECT_FALSE(QFile::exists(cancelled));
}
