/*
 * Tests the non-visual book logic. BookList builds search queries, sums catalogue totals and
 * stores recommendations; StockCorrection changes a quantity together with a log row; BookEdit
 * loads a book and saves only the fields that changed. A BookQuery carries sql, params and sort
 * fields, or a refusal text with runs() false; the tests run the SQL themselves, adding their own
 * order clause. Catalogue seeds four books with known entry moments, copy counts and prices, so
 * every expected list and total can be worked out by hand.
 */
#include "catalogue/BookEdit.h"
#include "catalogue/BookList.h"
#include "db/AdminLog.h"
#include "db/TextHelpers.h"
#include "support/Desk.h"
#include "support/Together.h"

#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::testNow;

namespace {

// Four books entered at known moments, with titles that share 数据.
struct Catalogue : Desk {
    Catalogue()
    {
        add("B1", "数据库原理", "王珊", QDateTime(QDate(2010, 9, 1), QTime(10, 0)), 2, "12.5");
        add("B2", "大数据时代", "舍恩伯格", QDateTime(QDate(2010, 9, 30), QTime(0, 0)), 1, "6.25");
        add("B3", "红楼梦", "曹雪芹", QDateTime(QDate(2010, 9, 30), QTime(8, 0)), 3, "20");
        // B4 is entered at testNow(), outside the date ranges used below, so those cases leave it
        // out.
        add("B4", "数学", "华罗庚", testNow(), 0, "9");
    }
    void add(const char* no, const char* title, const char* author, const QDateTime& entered, int copies,
             const char* price)
    {
        // The barcode is 97873021234 plus the last character of the number (B1 gives 978730212341,
        // which the stock log check expects), and the ISBN is 7-302- plus the number, such as
        // 7-302-B2.
        db().execute(QStringLiteral("insert into 图书(编号, 条形码, 名称, 作者, 分类, 存放位置, 入库时间, 数量, 价格, isbn) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QString::fromUtf8(no), QStringLiteral("97873021234%1").arg(QString::fromUtf8(no).right(1)),
                      QString::fromUtf8(title), QString::fromUtf8(author), QStringLiteral("文学"),
                      QStringLiteral("一楼"), entered, copies,
                      QVariant::fromValue(*Money::parse(QString::fromUtf8(price))),
                      QStringLiteral("7-302-%1").arg(QString::fromUtf8(no))});
    }
    QStringList run(const BookQuery& q)
    {
        QStringList out;
        // The order clause is appended so results compare with sorted expected lists; q.sql must
        // therefore end where an order clause can follow.
        for (const QSqlRecord& r : db().all(q.sql + QStringLiteral(" order by 编号"), q.params))
            out << r.value(QStringLiteral("编号")).toString();
        return out;
    }
};

} // namespace

TEST(BookList, OneFieldSearch)
{
    Catalogue d;
    const auto sept = std::pair{QDate(2010, 9, 1), QDate(2010, 9, 30)};
    const struct {
        const char* name;
        const char* field;
        const char* value;
        bool exact;
        // dates is an optional pair of days; found lists the expected numbers in 编号 order.
        std::optional<std::pair<QDate, QDate>> dates;
        QStringList found;
        const char* refusal;
    } cases[] = {
        {"contains", "名称", "数据", false, {}, {"B1", "B2"}, ""},
        {"contains served by the trigram index", "名称", "数据库原", false, {}, {"B1"}, ""},
        {"contains of a number column", "数量", "3", false, {}, {"B3"}, ""},
        {"exact", "名称", "红楼梦", true, {}, {"B3"}, ""},
        {"exact is not contains", "名称", "数据", true, {}, {}, ""},
        {"value trimmed", "作者", "  王珊 ", true, {}, {"B1"}, ""},
        {"typed name in another case", "ISBN", "7-302-B2", true, {}, {"B2"}, ""},
        {"empty field means 编号", "  ", "B4", true, {}, {"B4"}, ""},
        {"date range alone, the second day at midnight", "名称", "", false, sept, {"B1", "B2"}, ""},
        {"contains within the range", "名称", "数据", false, std::pair{QDate(2010, 9, 1), QDate(2010, 9, 15)}, {"B1"}, ""},
        {"nothing to search", "名称", " ", false, {}, {}, "请填写好查询条件!"},
        {"unknown field", "书名 or 1=1", "x", false, {}, {}, "书名 or 1=1"},
    };
    for (const auto& c : cases) {
        const BookQuery q = BookList(d.db()).search(QString::fromUtf8(c.field), QString::fromUtf8(c.value), c.exact, c.dates);
        // A case that expects a refusal also expects no query to run.
        if (*c.refusal) {
            EXPECT_TRUE(q.refusal.contains(QString::fromUtf8(c.refusal))) << c.name << ": " << q.refusal.toStdString();
            EXPECT_FALSE(q.runs()) << c.name;
            continue;
        }
        ASSERT_TRUE(q.refusal.isEmpty()) << c.name << ": " << q.refusal.toStdString();
        EXPECT_EQ(d.run(q), c.found) << c.name;
    }
    // field reports the column the search settled on.
    EXPECT_EQ(BookList(d.db()).search(QString(), QStringLiteral("B4"), true, {}).field, QStringLiteral("编号"));
}

TEST(BookList, CombinationSearch)
{
    Catalogue d;
    const BookList list(d.db());
    const struct {
        const char* name;
        BookCondition first;
        BookCondition second;
        const char* order;
        const char* direction;
        QStringList found; // in the given order
        const char* refusal;
    } cases[] = {
        {"both conditions", {"编号", ">=", "B2"}, {"编号", "<=", "B3"}, "编号", "asc", {"B2", "B3"}, ""},
        {"first only, descending", {"编号", ">", " B1 "}, {"编号", "<=", ""}, "编号", "desc", {"B4", "B3", "B2"}, ""},
        {"only the second: nothing", {"编号", ">=", ""}, {"编号", "<=", "B3"}, "编号", "asc", {}, ""},
        {"no first field: nothing", {"", ">=", "B1"}, {"编号", "<=", "B3"}, "编号", "asc", {}, ""},
        {"typed field checked", {"名称;drop", "=", "x"}, {"", "", ""}, "编号", "asc", {}, "名称;drop"},
        {"typed second field checked", {"编号", ">=", "B1"}, {"nope", "=", "x"}, "编号", "asc", {}, "nope"},
        {"operator from the list only", {"编号", "<>", "B1"}, {"", "", ""}, "编号", "asc", {}, "比较符"},
    };
    for (const auto& c : cases) {
        const BookQuery q = list.combined(c.first, c.second, QString::fromUtf8(c.order), QString::fromUtf8(c.direction));
        if (*c.refusal) {
            EXPECT_TRUE(q.refusal.contains(QString::fromUtf8(c.refusal))) << c.name << ": " << q.refusal.toStdString();
            EXPECT_FALSE(q.runs()) << c.name;
            continue;
        }
        EXPECT_TRUE(q.refusal.isEmpty()) << c.name;
        // Cases expecting nothing expect no query at all rather than an empty result.
        if (c.found.isEmpty()) {
            EXPECT_FALSE(q.runs()) << c.name;
            continue;
        }
        ASSERT_TRUE(q.runs()) << c.name;
        QStringList got;
        // Sort field and direction come back separately as sortField and sortDescending, and the
        // test joins them to the SQL itself.
        for (const QSqlRecord& r : d.db().all(q.sql + QStringLiteral(" order by ") + q.sortField
                                                  + (q.sortDescending ? QStringLiteral(" desc") : QString()),
                                              q.params))
            got << r.value(0).toString();
        EXPECT_EQ(got, c.found) << c.name;
    }
}

TEST(BookList, TotalsOverTheWholeCatalogue)
{
    Desk empty;
    // An empty catalogue gives the count alone.
    EXPECT_EQ(BookList(empty.db()).totalsText(), QStringLiteral("总记录数:0"));
    // Books without prices: the price total is null and the text ends before it.
    empty.db().execute(QStringLiteral("insert into 图书(编号, 数量) values ('X1', 3)"));
    EXPECT_EQ(BookList(empty.db()).totalsText(), QStringLiteral("总记录数:1 总数量:3"));

    Catalogue d;
    // 2*12.5 + 1*6.25 + 3*20 + 0*9
    EXPECT_EQ(BookList(d.db()).totalsText(), QStringLiteral("总记录数:4 总数量:6 总价格:91.25"));
}

TEST(BookList, RecommendationReasonAndRow)
{
    const QString chinese25 = QString(25, QChar(0x4E66)); // 书
    // 25 Chinese characters fit and 26 do not, while 50 Latin letters fit and 51 do not. This is
    // consistent with a limit of 50 in which a Chinese character counts as two.
    EXPECT_TRUE(BookList::reasonFits(chinese25));
    EXPECT_FALSE(BookList::reasonFits(chinese25 + QChar(0x4E66)));
    EXPECT_TRUE(BookList::reasonFits(QString(50, u'a')));
    EXPECT_FALSE(BookList::reasonFits(QString(51, u'a')));

    Catalogue d;
    // The recommendation copies the title, author, class and location from the book row and adds
    // the recommender and the reason.
    BookList(d.db()).recommend(QStringLiteral("B3"), QStringLiteral("管理员甲"), chinese25);
    const auto r = d.db().first(QStringLiteral("select 编号, 名称, 作者, 分类, 存放位置, 推荐人, memo from b_tuiJian"));
    ASSERT_TRUE(r);
    const QStringList expected{"B3", "红楼梦", "曹雪芹", "文学", "一楼", "管理员甲", chinese25};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r->value(i).toString(), expected[i]);
    // An unknown number throws ChangeRefused and writes nothing, so the count stays at one.
    EXPECT_THROW(BookList(d.db()).recommend(QStringLiteral("gone"), QStringLiteral("管理员甲"), QStringLiteral("好")),
                 ChangeRefused);
    EXPECT_EQ(d.count("select count(*) from b_tuiJian"), 1);
}

TEST(BookList, StockCorrectionStoresTheQuantityAndItsLogRecordTogether)
{
    Catalogue d;
    // check returns an empty string for acceptable input and a message otherwise; a blank counts
    // as missing.
    EXPECT_EQ(StockCorrection::check(QString()), QStringLiteral("填写数量!"));
    EXPECT_EQ(StockCorrection::check(QStringLiteral(" ")), QStringLiteral("填写数量!"));
    EXPECT_FALSE(StockCorrection::check(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(StockCorrection::check(QStringLiteral("7")).isEmpty());

    // store writes the quantity and one 管理员日志 row with event 修改库存, the clock's time, the operator
    // from d.state, and 条形码: plus the book's barcode.
    StockCorrection(d.db(), d.state, d.clock).store(QStringLiteral("B1"), QStringLiteral("7"));
    EXPECT_EQ(d.count("select 数量 from 图书 where 编号 = 'B1'"), 7);
    const auto log = d.db().first(QStringLiteral("select 事件, 日期, 管理员, 说明 from 管理员日志"));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->value(0).toString(), QStringLiteral("修改库存"));
    EXPECT_EQ(Db::toDateTime(log->value(1)), test::testNow());
    EXPECT_EQ(log->value(2).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(log->value(3).toString(), QStringLiteral("条形码:978730212341"));

    // A log record that cannot be written takes the quantity back with it.
    d.db().exec(QStringLiteral("alter table 管理员日志 rename to 管理员日志_gone"));
    EXPECT_THROW(StockCorrection(d.db(), d.state, d.clock).store(QStringLiteral("B1"), QStringLiteral("9")), DbError);
    EXPECT_EQ(d.count("select 数量 from 图书 where 编号 = 'B1'"), 7);
    // The name is restored so the missing-book case reaches ChangeRefused rather than DbError.
    d.db().exec(QStringLiteral("alter table 管理员日志_gone rename to 管理员日志"));
    EXPECT_THROW(StockCorrection(d.db(), d.state, d.clock).store(QStringLiteral("gone"), QStringLiteral("1")),
                 ChangeRefused);
    // Only the first correction's log row exists.
    EXPECT_EQ(d.count("select count(*) from 管理员日志"), 1);
}

TEST(BookList, StockCorrectionsAtTwoDesksEachKeepTheirRecord)
{
    Catalogue d;
    // test::together runs the body on two workers, each given a Db and its index; worker 0 stores
    // 100..109 and worker 1 stores 200..209.
    test::together(d.t.location(), 2, [&](Db& db, int worker) {
        for (int i = 0; i < 10; ++i)
            StockCorrection(db, d.state, d.clock).store(QStringLiteral("B2"), QString::number(100 * (worker + 1) + i));
    });
    EXPECT_EQ(d.count("select count(*) from 管理员日志 where 事件 = '修改库存'"), 20);
    const int last = d.count("select 数量 from 图书 where 编号 = 'B2'");
    // All 20 log rows are written, and the final quantity is one worker's last value.
    EXPECT_TRUE(last == 109 || last == 209) << last;
}

TEST(BookEdit, StoresOnlyWhatChanged)
{
    Catalogue d;
    BookEdit edit(d.db());
    // load returns the fields as text: the price as 12.5 and the entry moment as date and time.
    const BookValues before = *edit.load(QStringLiteral("B1"));
    EXPECT_EQ(before.value(QStringLiteral("价格")), QStringLiteral("12.5"));
    EXPECT_EQ(before.value(QStringLiteral("入库时间")), QStringLiteral("2010-09-01 10:00:00"));
    EXPECT_EQ(before.value(QStringLiteral("数量")), QStringLiteral("2"));
    // Another desk lends a copy and edits the author meanwhile.
    d.db().execute(QStringLiteral("update 图书 set 数量 = 1, 作者 = '萨师煊' where 编号 = 'B1'"));

    BookValues after = before;
    after[QStringLiteral("名称")] = QStringLiteral("数据库系统概论");
    after[QStringLiteral("价格")] = QStringLiteral("39");
    after[QStringLiteral("zch")] = QStringLiteral("8");
    after[QStringLiteral("数量")] = QStringLiteral("50"); // never written here
    EXPECT_TRUE(BookEdit::check(after).isEmpty());
    // save compares after with before field by field and writes only the differences, so the other
    // desk's quantity and author survive and the 数量 of 50 is ignored.
    edit.save(QStringLiteral("B1"), before, after);
    const auto r = d.db().first(QStringLiteral("select 名称, 价格, zch, 数量, 作者, 物品级别 from 图书 where 编号 = 'B1'"));
    EXPECT_EQ(r->value(0).toString(), QStringLiteral("数据库系统概论"));
    EXPECT_EQ(Money::fromVariant(r->value(1)).toString(), QStringLiteral("39"));
    EXPECT_EQ(r->value(2).toInt(), 8);
    EXPECT_EQ(r->value(3).toInt(), 1);
    EXPECT_EQ(r->value(4).toString(), QStringLiteral("萨师煊"));
    // An empty 物品级别 is stored as 普通 even when it was empty before.
    EXPECT_EQ(r->value(5).toString(), QStringLiteral("普通"));

    BookValues bad = after;
    bad[QStringLiteral("价格")] = QStringLiteral("1.2.3");
    // The price must parse as a number; "1.2.3" gives this message.
    EXPECT_EQ(BookEdit::check(bad), QStringLiteral("价格必须是数字!"));
    bad = after;
    bad[QStringLiteral("编号")] = QStringLiteral(" ");
    EXPECT_FALSE(BookEdit::check(bad).isEmpty());
    // The book renumbered at another desk: refused, nothing stored.
    d.db().execute(QStringLiteral("update 图书 set 编号 = 'B1x' where 编号 = 'B1'"));
    after[QStringLiteral("名称")] = QStringLiteral("again");
    // save finds the book by its old number; once it has been renumbered, no row matches and
    // ChangeRefused is thrown.
    EXPECT_THROW(edit.save(QStringLiteral("B1"), before, after), ChangeRefused);
}

TEST(BookEdit, PinyinKeepsItsBlanks)
{
    EXPECT_EQ(BookEdit::pinyinUntrimmed(QStringLiteral("图书管理")), QStringLiteral("TSGL"));
    // "ab" is one pair that is no Chinese character: a blank the entry window would trim.
    EXPECT_EQ(BookEdit::pinyinUntrimmed(QStringLiteral("图书ab")), QStringLiteral("TS "));
    // MakePy drops the trailing blank that pinyinUntrimmed keeps.
    EXPECT_EQ(MakePy(QStringLiteral("图书ab")), QStringLiteral("TS"));
}
