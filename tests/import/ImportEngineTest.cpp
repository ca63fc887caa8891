/*
 * Runs runImport with a row source and an importer defined here. ListSource hands out one-cell
 * rows numbered from 2. ClassImporter writes a log row and then a class row for each row, refuses
 * an empty name and stops at END. Recorder keeps the last progress count and total, and it can ask
 * the run to cancel once a count is reached. The tests check three things: a row refused by the
 * importer or by the database leaves none of its writes behind, the other rows are kept, and a
 * cancel keeps the rows already imported.
 */
#include "db/Db.h"
#include "import/Importer.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace shelvar;
using namespace shelvar::import;
using shelvar::test::TestDb;

namespace {

class ListSource : public RowSource {
public:
    explicit ListSource(QStringList names) : names_(std::move(names)) {}
    // The size is known in advance, and runImport passes it on as the total that Recorder stores.
    std::optional<qint64> size() const override { return names_.size(); }
    bool next(SourceRow& row) override
    {
        if (at_ >= names_.size())
            return false;
        row.number = at_ + 2; // below a heading row
        row.cells = {names_[at_++]};
        return true;
    }

private:
    QStringList names_;
    int at_ = 0;
};

// Each row names a class: two rows written per class (the class and a log
// record), so that a refused row must leave neither behind.
class ClassImporter : public Importer {
public:
    // A row whose cell is END ends the run: that row and the rows after it are neither imported
    // nor failed, so progress stops at 5 of 7.
    bool endsAt(const SourceRow& row) const override { return row.cells[0].toString() == QLatin1String("END"); }
    void importRow(Db& db, const SourceRow& row) override
    {
        const QString name = row.cells[0].toString();
        // The log row is written before the refusal can happen, so the log count shows whether a
        // refused row's earlier writes are undone.
        db.execute(QStringLiteral("insert into 管理员日志(事件, 说明) values (?, ?)"), {QStringLiteral("导入"), name});
        if (name.isEmpty())
            throw RowRefused(QStringLiteral("名称是空的"));
        db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {name});
    }
    QString statementShown(const SourceRow& row) const override
    {
        return QStringLiteral("insert into 分类(名称) values ('%1')").arg(row.cells[0].toString());
    }
};

class Recorder : public Progress {
public:
    void advanced(qint64 done, std::optional<qint64> total) override
    {
        last = done;
        this->total = total.value_or(-1);
    }
    // Cancel is asked once the done count reaches cancelAfter; the default of -1 never cancels.
    bool cancelled() const override { return cancelAfter >= 0 && last >= cancelAfter; }
    qint64 last = 0, total = 0, cancelAfter = -1;
};

int count(Db& db, const char* sql) { return db.scalar(QString::fromUtf8(sql)).toInt(); }

} // namespace

TEST(ImportEngine, RefusedRowsAreReportedAndLeaveNothingWhileTheRestGoIn)
{
    TestDb t;
    ListSource source({"文学", "", "历史", "文学", "哲学", "END", "地理"});
    ClassImporter importer;
    Recorder progress;
    const ImportResult r = runImport(t.db(), source, importer, progress, 2);
    EXPECT_EQ(r.imported, 3);
    EXPECT_FALSE(r.cancelled);
    ASSERT_EQ(r.failed.size(), 2);
    // Failures carry sheet row numbers: the empty name is the second name, so it is row 3; the
    // repeated 文学 is the fourth name, row 5.
    EXPECT_EQ(r.failed[0].row.number, 3);
    EXPECT_EQ(r.failed[0].reason, QStringLiteral("名称是空的"));
    EXPECT_EQ(r.failed[1].row.number, 5); // the duplicate, refused by the database
    EXPECT_EQ(r.failed[1].statement, QStringLiteral("insert into 分类(名称) values ('文学')"));
    EXPECT_EQ(count(t.db(), "select count(*) from 分类"), 3);
    EXPECT_EQ(count(t.db(), "select count(*) from 管理员日志"), 3); // nothing of the refused rows
    EXPECT_EQ(progress.last, 5);
    EXPECT_EQ(progress.total, 7);
    EXPECT_FALSE(t.db().inTransaction());
}

TEST(ImportEngine, CancelKeepsTheRowsAlreadyTaken)
{
    TestDb t;
    ListSource source({"a", "b", "c", "d", "e"});
    ClassImporter importer;
    Recorder progress;
    progress.cancelAfter = 3;
    // With cancelAfter at 3, the run stops after three rows and keeps all three.
    const ImportResult r = runImport(t.db(), source, importer, progress, 2);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(count(t.db(), "select count(*) from 分类"), 3);
}
