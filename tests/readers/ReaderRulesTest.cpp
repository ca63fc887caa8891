/*
 * Tests the reader desk's rules: registration with its card fee, photo loading, editing, search,
 * state changes, account top-ups and charges, and the income report's date range. Each test builds
 * a Desk with a database, a login state naming an admin, and a fixed clock. It calls the readers
 * functions directly, then reads 读者库, 收入 and 管理员日志 back to check what was written. Money is
 * counted in units, 10000 to one yuan, as the fee and top-up checks show. The concurrency test
 * opens separate connections to the same database through together().
 */
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "readers/Readers.h"
#include "readers/ReaderDesk.h"
#include "db/TextHelpers.h"
#include "support/TestDb.h"
#include "support/Together.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

using Desk = test::ReaderDesk;

} // namespace

TEST(ReaderRegistration, StoresFixedValuesAndTheCardFee)
{
    Desk d;
    // 100000 units print as 10 in the fee row below.
    d.state.开户费 = Money::fromUnits(100000);
    // 14600 days is forty years of 365 days. With ten leap days on the way, it lands ten days
    // short of the fortieth anniversary, which is the 有效期 checked below.
    ReaderEntry e = initialReaderEntry(d.clock);
    EXPECT_EQ(e.validUntil, d.clock.today().addDays(14600));
    EXPECT_EQ(e.category, QStringLiteral("普通"));
    EXPECT_EQ(e.sex, QStringLiteral("男"));
    e.number = QStringLiteral(" R001 ");
    e.name = QStringLiteral(" 张三 ");
    e.cardId = QStringLiteral("C1");
    // Number and name are trimmed for 读者库, while the fee row keeps them as typed.
    EXPECT_EQ(ReaderRegistration(d.db(), d.state, d.clock).registerReader(e), QStringLiteral("保存完毕"));
    const auto r = d.db().first(QStringLiteral("select * from 读者库"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value(QStringLiteral("读者编号")).toString(), QStringLiteral("R001"));
    EXPECT_EQ(r->value(QStringLiteral("读者姓名")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(r->value(QStringLiteral("状态")).toString(), QStringLiteral("正常"));
    EXPECT_EQ(r->value(QStringLiteral("密码")).toString(), QStringLiteral("6039"));
    EXPECT_EQ(r->value(QStringLiteral("未还数量")).toInt(), 0);
    EXPECT_EQ(r->value(QStringLiteral("累计借阅次数")).toInt(), 0);
    EXPECT_EQ(r->value(QStringLiteral("类别")).toString(), QStringLiteral("普通"));
    EXPECT_EQ(r->value(QStringLiteral("登记人")).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(Db::toDateTime(r->value(QStringLiteral("登记日期"))), test::testNow());
    EXPECT_EQ(Db::toDate(r->value(QStringLiteral("有效期"))), QDate(2066, 3, 4));
    EXPECT_EQ(r->value(QStringLiteral("TmpA")).toString(), QStringLiteral("2026-03-14 09:30:00+A"));
    EXPECT_EQ(Money::fromVariant(r->value(QStringLiteral("卡内金额"))), Money{}); // the fee is not on the card
    const auto fee = d.db().first(QStringLiteral("select 项目, 时间, 读者编号, 读者姓名, 金额, 管理员 from 收入"));
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->value(0).toString(), QStringLiteral("开户费"));
    // The fee is booked at midnight of the clock's day, while 登记日期 keeps the full moment.
    EXPECT_EQ(Db::toDateTime(fee->value(1)), QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
    EXPECT_EQ(fee->value(2).toString(), QStringLiteral(" R001 ")); // as typed
    EXPECT_EQ(fee->value(3).toString(), QStringLiteral(" 张三 "));
    EXPECT_EQ(Money::fromVariant(fee->value(4)).toString(), QStringLiteral("10"));

    // A duplicate number: the database's refusal, and neither a reader nor a fee row.
    e.name = QStringLiteral("李四");
    // The duplicate number throws and both counts stay at one, so the reader row and the fee row
    // go in together or not at all.
    EXPECT_THROW(ReaderRegistration(d.db(), d.state, d.clock).registerReader(e), DbError);
    EXPECT_EQ(d.count("select count(*) from 读者库"), 1);
    EXPECT_EQ(d.count("select count(*) from 收入"), 1);

    // Without a fee no ledger row; required fields are checked first.
    d.state.开户费 = Money{};
    e.number = QStringLiteral("R002");
    // With a zero fee, the 收入 count stays at one.
    EXPECT_EQ(ReaderRegistration(d.db(), d.state, d.clock).registerReader(e), QStringLiteral("保存完毕"));
    EXPECT_EQ(d.count("select count(*) from 收入"), 1);
    e.number = QStringLiteral("R003");
    // A category of spaces counts as empty, and the refusal comes before any insert.
    e.category = QStringLiteral("  ");
    EXPECT_EQ(ReaderRegistration(d.db(), d.state, d.clock).registerReader(e), QStringLiteral("字体加重的项目必须填写!"));
    EXPECT_EQ(d.count("select count(*) from 读者库"), 2);
}

TEST(ReaderPhoto, RefusesLargeFilesAndStoresBitmaps)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        // 2.5 MiB of filler, which the refusal reports as 2.50MB against the 2MB limit.
        f.write(QByteArray(int(2.5 * 1048576), 'x'));
    }
    EXPECT_EQ(loadReaderPhoto(big).refusal, QStringLiteral("添加失败:图片文件不能超过2MB,您选择的文件大小为:2.50MB"));
    const QString jpeg = dir.filePath(QStringLiteral("face.jpg"));
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(jpeg, "JPG"));
    const Photo p = loadReaderPhoto(jpeg);
    EXPECT_TRUE(p.refusal.isEmpty());
    // Whatever the input format, the stored bytes are a BMP of the same 120×160 size.
    EXPECT_TRUE(p.bmp.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(p.bmp, "BMP").size(), QSize(120, 160));
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write("not a picture");
    }
    EXPECT_FALSE(loadReaderPhoto(text).refusal.isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("temp.bmp"))); // nothing left in the working directory

    // A tiny file of an enormous picture is stored at card-photo size.
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    // A one-colour mono PNG compresses far below 2MB, so only the pixel size tests the scaling.
    QImage wide(5600, 4200, QImage::Format_Mono);
    wide.fill(0);
    ASSERT_TRUE(wide.save(huge, "PNG"));
    ASSERT_LT(QFileInfo(huge).size(), 2 * 1048576);
    const Photo scaled = loadReaderPhoto(huge);
    EXPECT_TRUE(scaled.refusal.isEmpty());
    EXPECT_EQ(QImage::fromData(scaled.bmp, "BMP").size(), QSize(kPhotoWidth, 360));
    EXPECT_LT(scaled.bmp.size(), 2 * 1048576);
}

// A database of an older shape without the photograph and stamp columns
// still registers the reader, with everything else stored.
TEST(ReaderRegistration, OlderShapeWithoutPhotoAndStampColumns)
{
    Desk d;
    // Dropping pic and TmpA gives the older shape. Registration must still store the rest, book
    // the fee, and leave no transaction open.
    d.db().exec(QStringLiteral("alter table 读者库 drop column pic"));
    d.db().exec(QStringLiteral("alter table 读者库 drop column TmpA"));
    d.state.开户费 = Money::fromUnits(50000);
    ReaderEntry e = initialReaderEntry(d.clock);
    e.number = QStringLiteral("R1");
    e.name = QStringLiteral("张三");
    e.photo = QByteArray("BMxx");
    EXPECT_EQ(ReaderRegistration(d.db(), d.state, d.clock).registerReader(e), QStringLiteral("保存完毕"));
    EXPECT_EQ(d.count("select count(*) from 读者库 where 读者姓名 = ?", {QStringLiteral("张三")}), 1);
    EXPECT_EQ(d.count("select count(*) from 收入"), 1);
    EXPECT_FALSE(d.db().inTransaction());
}

// The editor writes only what was changed; a reader gone meanwhile is named.
TEST(ReaderEditing, SavesOnlyChangedFieldsAndNamesAVanishedReader)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
    // 400 and 300 characters long; the saved 备注 must come back whole.
    const QString longRemark = QString(400, u'注');
    d.db().execute(QStringLiteral("update 读者库 set 备注 = ?, 住址 = ? where 读者编号 = ?"),
                   {longRemark, QString(300, u'址'), QStringLiteral("R1")});
    const ReaderEntry before = readerEntryOf(*readerRow(d.db(), QStringLiteral("R1")));
    ReaderEntry after = before;
    after.phone = QStringLiteral("5550100");
    after.name = QStringLiteral("李四");
    // Meanwhile another desk changed the address: an untouched field keeps that change.
    d.db().execute(QStringLiteral("update 读者库 set 住址 = ? where 读者编号 = ?"), {QStringLiteral("新址"), QStringLiteral("R1")});
    // updateReader gets the row as first read and as edited, and writes only the columns that
    // differ: 联系电话, 读者姓名 and the py derived from the name.
    updateReader(d.db(), QStringLiteral("R1"), before, {}, after, {});
    const auto row = readerRow(d.db(), QStringLiteral("R1"));
    EXPECT_EQ(row->value(QStringLiteral("联系电话")).toString(), QStringLiteral("5550100"));
    EXPECT_EQ(row->value(QStringLiteral("py")).toString(), MakePy(QStringLiteral("李四")));
    EXPECT_EQ(row->value(QStringLiteral("备注")).toString(), longRemark);
    EXPECT_EQ(row->value(QStringLiteral("住址")).toString(), QStringLiteral("新址"));

    // Renumbering makes R1 vanish. An edit, a save with no changes, and a state change are then
    // each refused with ChangeRefused.
    d.db().execute(QStringLiteral("update 读者库 set 读者编号 = ? where 读者编号 = ?"), {QStringLiteral("R9"), QStringLiteral("R1")});
    EXPECT_THROW(updateReader(d.db(), QStringLiteral("R1"), before, {}, after, {}), ChangeRefused);
    EXPECT_THROW(updateReader(d.db(), QStringLiteral("R1"), before, {}, before, {}), ChangeRefused);
    EXPECT_THROW(changeReaderState(d.db(), d.state, d.clock, QStringLiteral("R1"), QStringLiteral("张三"),
                                   QStringLiteral("停用"), QString()), ChangeRefused);
    EXPECT_EQ(d.count("select count(*) from 管理员日志"), 0); // no log of a change that did not happen
}

TEST(ReaderSearch, ConditionsAsATable)
{
    Desk d;
    const QDate today = d.clock.today();
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C100"), today);
    d.addReader(QStringLiteral("R2"), QStringLiteral("李张"), QStringLiteral("C200"), today.addDays(-10));
    d.addReader(QStringLiteral("R3"), QStringLiteral("王五 100%"), QStringLiteral("C300"), today.addDays(-40));
    d.addReader(QStringLiteral("R4"), QStringLiteral("O'Brien"), QStringLiteral("C400"), today.addDays(-5));
    d.db().execute(QStringLiteral("update 读者库 set 累计借阅次数 = 17 where 读者编号 = ?"), {QStringLiteral("R2")});
    // From 30 days back to tomorrow, so R1 (today), R2 (10 days back) and R4 (5 days back) fall
    // inside, and R3 (40 days back) doesn't.
    const std::pair<QDate, QDate> lastMonth{today.addDays(-30), today.addDays(1)};
    struct Case {
        const char* field;
        const char* value;
        bool exact;
        bool dates;
        QStringList found; // 读者编号 in list order, or the refusal below
        const char* refusal;
    };
    // Contains-matching finds 张 in both 张三 and 李张, while exact matching finds neither. Percent and
    // quote are matched literally. The searched date is R4's registration day, five days back, and
    // 7 finds R2's 17 borrowings as text. An empty field or value is refused, and a field not in
    // the list is named in the refusal instead of reaching the SQL.
    const Case cases[] = {
        {"读者姓名", "张", false, false, {"R1", "R2"}, nullptr},
        {"读者姓名", "张", true, false, {}, nullptr},
        {"读者姓名", "张三", true, false, {"R1"}, nullptr},
        {"读者卡号", "C200", true, false, {"R2"}, nullptr},
        {"读者姓名", "100%", false, false, {"R3"}, nullptr},     // a percent sign is matched as typed
        {"读者姓名", "0%", false, false, {"R3"}, nullptr},
        {"读者姓名", "%", false, false, {"R3"}, nullptr},
        {"读者姓名", "O'Brien", true, false, {"R4"}, nullptr},   // so is a quote
        {"读者姓名", "o'b", false, false, {"R4"}, nullptr},      // contains ignores letter case
        {"读者姓名", "BRIEN", false, false, {"R4"}, nullptr},    // the same through the trigram index
        {"读者姓名", "五 10", false, false, {"R3"}, nullptr},
        {"登记日期", "2026-03-09", false, false, {"R4"}, nullptr}, // dates and numbers match on their text
        {"累计借阅次数", "7", false, false, {"R2"}, nullptr},
        {"读者姓名", "张", false, true, {"R1", "R2"}, nullptr},
        {"", "", false, true, {"R1", "R2", "R4"}, nullptr},      // the last 30 days, today included
        {"读者姓名", "", false, false, {}, "请填写好查询条件!"},
        {"", "张", false, false, {}, "请填写好查询条件!"},
        {"读者姓名; drop table 读者库", "x", false, false, {}, "没有“读者姓名; drop table 读者库”这个读者字段，请从列表中选择查询字段。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " / " + c.value);
        const ReaderQuery q = ReaderSearch(d.db()).build(QString::fromUtf8(c.field), QString::fromUtf8(c.value), c.exact,
                                                         c.dates ? std::optional(lastMonth) : std::nullopt);
        if (c.refusal) {
            EXPECT_EQ(q.refusal, QString::fromUtf8(c.refusal));
            continue;
        }
        ASSERT_TRUE(q.refusal.isEmpty()) << qPrintable(q.refusal);
        QStringList found;
        // order by 1 is added when the query has none, so found lists compare in 读者编号 order.
        for (const QSqlRecord& r : d.db().all(q.sql + (q.sql.contains(QLatin1String("order by")) ? QString() : QStringLiteral(" order by 1")), q.params))
            found << r.value(0).toString();
        EXPECT_EQ(found, c.found);
        // Only a card-number search asks for the value box to be cleared.
        EXPECT_EQ(q.clearValueBox, QString::fromUtf8(c.field) == QStringLiteral("读者卡号"));
        // Names of three characters or more are looked up in the trigram index on the embedded engine.
        const bool indexed = !c.exact && QString::fromUtf8(c.field) == QStringLiteral("读者姓名")
            && Dialect::servedByTrigrams(QString::fromUtf8(c.value)) && d.db().kind() == DbEngine::Sqlite;
        EXPECT_EQ(q.sql.contains(QStringLiteral("_fts")), indexed);
    }
    EXPECT_EQ(d.count("select count(*) from 读者库"), 4);
}

TEST(ReaderState, ChangeWritesOneLogRecord)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString(), d.clock.today());
    // One call updates 状态 and writes one 管理员日志 row, whose 说明 joins number, name, new state and
    // reason.
    changeReaderState(d.db(), d.state, d.clock, QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("停用"), QStringLiteral("丢卡"));
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 状态 from 读者库")).toString(), QStringLiteral("停用"));
    const auto log = d.db().all(QStringLiteral("select 事件, 日期, 管理员, 说明 from 管理员日志"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].value(0).toString(), QStringLiteral("修改状态"));
    EXPECT_EQ(Db::toDateTime(log[0].value(1)), test::testNow());
    EXPECT_EQ(log[0].value(2).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(log[0].value(3).toString(), QStringLiteral("读者编号:R1,姓名:张三,状态改为:[停用],丢卡"));
}

TEST(ReaderAccount, TopUpRefundAndCharges)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString(), d.clock.today());
    ReaderAccount account(d.db(), d.state, d.clock);
    // Reads R1's balance back from the table after each case.
    auto balance = [&] {
        return Money::fromVariant(d.db().scalar(QStringLiteral("select 卡内金额 from 读者库 where 读者编号 = ?"), {QStringLiteral("R1")})).toString();
    };
    struct Case { const char* amount; bool refund; const char* reader; const char* message; const char* balance; };
    // Traced: 100.5 in, then 50 refunded leaves 50.5, and 0.1 more gives 50.6. Zero, a bare minus
    // and text all count as zero. A negative amount is refused whether or not refund is ticked.
    // 99999999999999.9 is under the bound, but adding 50.6 would pass it.
    const Case cases[] = {
        {"100.5", false, "R1", "充值成功!", "100.5"},
        {"50", true, "R1", "充值成功!", "50.5"},
        {"0.00", false, "R1", "不能充0元!", "50.5"},
        {"-", false, "R1", "不能充0元!", "50.5"},
        {"abc", true, "R1", "不能充0元!", "50.5"},
        {"0.1", false, "R1", "充值成功!", "50.6"},
        {"10", false, "R9", "没有找到对应的记录!", "50.6"}, // no reader: refused, nothing booked
        {"-5", true, "R1", "金额不能是负数，退款请勾选“退款(充入负值)”。", "50.6"}, // never a refund turned top-up
        {"-5", false, "R1", "金额不能是负数，退款请勾选“退款(充入负值)”。", "50.6"},
        {"100000000000001", false, "R1", "金额超出范围: 金额的绝对值不能超过 100000000000000 元。", "50.6"},
        {"99999999999999.9", false, "R1", "金额超出范围: 金额的绝对值不能超过 100000000000000 元。", "50.6"}, // the balance would pass it
    };
    for (const Case& c : cases) {
        const auto r = account.topUp(QString::fromLatin1(c.reader), QString::fromLatin1(c.amount), c.refund, QStringLiteral("备注'"));
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.amount;
        EXPECT_EQ(balance(), QString::fromLatin1(c.balance)) << c.amount;
    }
    const auto ledger = d.db().all(QStringLiteral("select 项目, 金额, 读者编号, 读者姓名, 管理员, 备注, 时间 from 收入 order by id"));
    // Three ledger rows: two top-ups and the refund. The refused cases book nothing.
    ASSERT_EQ(ledger.size(), 3);
    EXPECT_EQ(ledger[1].value(0).toString(), QStringLiteral("充值"));
    // A refund is booked under 充值 with a negative amount.
    EXPECT_EQ(Money::fromVariant(ledger[1].value(1)).toString(), QStringLiteral("-50"));
    EXPECT_EQ(ledger[1].value(3).toString(), QStringLiteral("张三"));
    // The remark's quote is stored as typed.
    EXPECT_EQ(ledger[1].value(5).toString(), QStringLiteral("备注'"));
    EXPECT_EQ(Db::toDateTime(ledger[1].value(6)), test::testNow());

    // A charge with no amount books zero, and one with no reader leaves 读者编号 null.
    account.charge(QStringLiteral("补卡"), QString(), QString());
    account.charge(QStringLiteral("罚金"), QStringLiteral("2.5"), QStringLiteral("迟还"));
    const auto charges = d.db().all(QStringLiteral("select 项目, 金额, 读者编号 from 收入 where 项目 <> ? order by id"), {QStringLiteral("充值")});
    ASSERT_EQ(charges.size(), 2);
    EXPECT_EQ(Money::fromVariant(charges[0].value(1)), Money{});
    EXPECT_TRUE(charges[0].value(2).isNull());
    EXPECT_EQ(Money::fromVariant(charges[1].value(1)).toString(), QStringLiteral("2.5"));
}

// Two desks top up one reader at once while a third renumbers the reader back
// and forth: every top-up reported done is on the card and booked once, every
// refused one left nothing.
TEST(ReaderAccount, TopUpsFromSeveralDesksAreNeverLost)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString());
    std::atomic<int> done = 0, refused = 0;
    // Workers 0 and 1 each top up 1 forty times. Worker 2 renames R1 to R1x on even passes and
    // back on odd ones, so the last of its forty passes leaves it as R1.
    test::together(d.t.location(), 3, [&](Db& db, int worker) {
        for (int i = 0; i < 40; ++i) {
            if (worker == 2) {
                db.execute(QStringLiteral("update 读者库 set 读者编号 = ? where 读者编号 = ?"),
                           {i % 2 ? QStringLiteral("R1") : QStringLiteral("R1x"), i % 2 ? QStringLiteral("R1x") : QStringLiteral("R1")});
                continue;
            }
            const auto r = ReaderAccount(db, d.state, d.clock).topUp(QStringLiteral("R1"), QStringLiteral("1"), false, {});
            (r.done ? done : refused)++;
        }
    });
    // Forty top-ups from each of two workers, each counted as done or refused by its result.
    EXPECT_EQ(done + refused, 80);
    // One yuan is 10000 units, so the balance is exactly done yuan, and each done top-up has
    // exactly one 收入 row.
    EXPECT_EQ(Money::fromVariant(d.db().scalar(QStringLiteral("select 卡内金额 from 读者库"))), Money::fromUnits(10000) * done);
    EXPECT_EQ(d.count("select count(*) from 收入"), done.load());
}

TEST(ReaderAccount, IncomeStatisticsCountTheToDateFromItsMidnight)
{
    Desk d;
    const QList<QPair<QDateTime, const char*>> rows{
        {QDateTime(QDate(2024, 3, 30), QTime(14, 0)), "a"}, {QDateTime(QDate(2024, 3, 31), QTime(9, 0)), "b"},
        {QDateTime(QDate(2024, 3, 31), QTime(0, 0)), "c"}, {QDateTime(QDate(2024, 2, 29), QTime(23, 59)), "d"},
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "e"}};
    // Five 充值 rows of one yuan each, told apart by their remarks a to e.
    for (const auto& [when, remark] : rows)
        d.db().execute(QStringLiteral("insert into 收入(项目, 时间, 金额, 备注) values (?, ?, ?, ?)"),
                       {QStringLiteral("充值"), when, QVariant::fromValue(Money::fromUnits(10000)), QString::fromLatin1(remark)});
    QStringList found;
    for (const QSqlRecord& r : d.db().all(ReaderAccount::incomeSql() + QStringLiteral(" order by 备注"),
                                          ReaderAccount::incomeParams(QDate(2024, 3, 1), QDate(2024, 3, 31))))
        found << r.value(QStringLiteral("备注")).toString();
    // From the first of the month through the 31st gives a, c and e. e at the start's midnight is
    // in and d a minute earlier is out. On the end day only c, at midnight, is in, while b at
    // 09:00 is out.
    EXPECT_EQ(found, (QStringList{"a", "c", "e"}));
}
