/*
 * Exercises BookEntry, which proposes call numbers from a class and its next zch, finds publishers
 * by ISBN prefix, converts between barcodes and ISBNs, checks and saves book records into 图书, and
 * reads them back by barcode. AutoNumber, which builds numbers from a prefix and a start value, is
 * tested alongside. Each test takes a Desk for the database, login state and clock that BookEntry
 * needs. Where existing rows matter, the test seeds them with plain SQL, and afterwards it reads
 * the table back. SaveResult carries per-copy outcomes, the message and the box to focus, so tests
 * check what was written and what the operator is told.
 */
#include "catalogue/BookEntry.h"
#include "db/Money.h"
#include "support/Desk.h"
#include "support/Together.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace shelvar;
using shelvar::test::Desk;

namespace {

// Fills every box a save requires, so a save of this record succeeds; tests change one field from
// this baseline to isolate one rule. The class I247.5 links it to the numbering tests.
BookRecord typedBook(const QString& number = QStringLiteral("B01"))
{
    BookRecord b = clearedBookRecord();
    b.number = number;
    b.barcode = QStringLiteral("9787302123456");
    b.title = QStringLiteral("图书管理");
    b.price = QStringLiteral("12.5");
    b.classNo = QStringLiteral("I247.5");
    return b;
}

// Inserts a bare row with only number, class and zch, bypassing BookEntry so the test decides
// which sequence numbers already exist; a null QVariant stores a NULL zch.
void addNumbered(Desk& d, const QString& no, const QString& classNo, const QVariant& zch)
{
    d.db().execute(QStringLiteral("insert into 图书(编号, 分类号, zch) values (?, ?, ?)"), {no, classNo, zch});
}

// Returns the first column of each row as text, in query order.
QStringList column(Desk& d, const char* sql)
{
    QStringList out;
    for (const QSqlRecord& r : d.db().all(QString::fromUtf8(sql)))
        out << r.value(0).toString();
    return out;
}

} // namespace

TEST(BookEntry, CallNumberIsTheClassAndItsNextSequenceNumber)
{
    Desk d;
    // I247.5 holds zch 1, 2, 7 and one NULL, so the next is max 7 + 1 = 8: gaps are not refilled
    // and NULL is ignored. I247 is a separate class with max 40, giving 41, so a class that is a
    // prefix of another does not mix with it.
    addNumbered(d, QStringLiteral("1"), QStringLiteral("I247.5"), 1);
    addNumbered(d, QStringLiteral("2"), QStringLiteral("I247.5"), 2);
    addNumbered(d, QStringLiteral("3"), QStringLiteral("I247.5"), 7);
    addNumbered(d, QStringLiteral("4"), QStringLiteral("I247.5"), QVariant(QMetaType(QMetaType::Int)));
    addNumbered(d, QStringLiteral("5"), QStringLiteral("I247"), 40);
    addNumbered(d, QStringLiteral("6"), QStringLiteral("K825"), QVariant(QMetaType(QMetaType::Int)));
    BookEntry entry(d.db(), d.state, d.clock);
    const struct {
        const char* classNo;
        std::optional<QString> callNumber;
        int zch;
    } cases[] = {
        {"I247.5", QStringLiteral("I247.5/8"), 8},
        {" I247.5 ", QStringLiteral("I247.5/8"), 8}, // looked up as it is stored: trimmed
        {"I247", QStringLiteral("I247/41"), 41},
        {"K825", QStringLiteral("K825/1"), 1},      // books without a number
        {"TP311", QStringLiteral("TP311/1"), 1},    // no books of the class
        {"", std::nullopt, 0},
        {"  ", std::nullopt, 0},
    };
    // A class that is empty or only blanks gives no proposal at all, which has_value checks before
    // the fields are compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classNo);
        const auto got = entry.nextCallNumber(QString::fromUtf8(c.classNo));
        ASSERT_EQ(got.has_value(), c.callNumber.has_value());
        if (got) {
            EXPECT_EQ(got->callNumber, *c.callNumber);
            EXPECT_EQ(got->zch, c.zch);
        }
    }
}

TEST(BookEntry, PublisherOfTheShortestMatchingPrefix)
{
    Desk d;
    auto addPublisher = [&](const char* name, const char* isbn) {
        d.db().execute(QStringLiteral("insert into 出版社名(出版社名, isbn) values (?, ?)"),
                       {QString::fromUtf8(name), QString::fromUtf8(isbn)});
    };
    // Both 7-3021 and 7-302 match the barcode 9787302123456, and the shorter 7-302 wins.
    addPublisher("清华大学出版社分社", "7-3021");
    addPublisher("清华大学出版社", "7-302");
    addPublisher("长前缀出版社", "7-5102804");
    BookEntry entry(d.db(), d.state, d.clock);
    const struct {
        const char* barcode;
        const char* isbn;
        const char* name;
    } cases[] = {
        {"9787302123456", "7-302", "清华大学出版社"},
        {"9787510280467", "7-5102804", "长前缀出版社"}, // seven digits, the longest tried
        {"9787510280", "", ""},                        // the prefix is cut short
        {"9787111123456", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        const auto p = entry.publisherOf(QString::fromUtf8(c.barcode));
        // An empty expected isbn means no publisher may be found.
        if (*c.isbn == 0) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->isbn, QString::fromUtf8(c.isbn));
        EXPECT_EQ(p->name, QString::fromUtf8(c.name));
    }
}

TEST(BookEntry, AutomaticNumbersKeepTheWidthOfTheStartValue)
{
    const struct {
        const char* prefix;
        const char* start;
        QStringList numbers; // the first, then after each save
    } cases[] = {
        {"A", "0009", {"A0009", "A0010", "A0011"}},
        {"A", "9", {"A9", "A10", "A11"}},
        {" B ", " 098 ", {"B098", "B099", "B100", "B101"}},
        {"", "1", {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        AutoNumber n;
        // start returns an empty string on success and the error text otherwise.
        ASSERT_EQ(n.start(QString::fromUtf8(c.prefix), QString::fromUtf8(c.start)), QString());
        for (int i = 0; i < c.numbers.size(); ++i) {
            EXPECT_EQ(n.current(), c.numbers.at(i));
            n.advance();
        }
    }
    // Not started: no prefix, no width, the counter from 1.
    AutoNumber fresh;
    fresh.advance();
    EXPECT_EQ(fresh.current(), QStringLiteral("2"));
    // A start value that is no whole number is refused and leaves numbering as it was.
    for (const char* bad : {"1.5", "", "  ", "1e3", "-1", "12345678901234567890"}) {
        AutoNumber n;
        n.start(QStringLiteral("C"), QStringLiteral("7"));
        EXPECT_EQ(n.start(QStringLiteral("A"), QString::fromUtf8(bad)), QStringLiteral("起始值必须是整数!")) << bad;
        EXPECT_EQ(n.current(), QStringLiteral("C7"));
    }
}

TEST(BookEntry, IsbnConversionsLeaveAWrongCheckDigitAlone)
{
    // isbnOfBarcode ignores hyphens, drops 978 and the barcode's check digit, and computes a new
    // ISBN-10 check digit: the weighted sum of 751028046 is 199, 199 mod 11 = 1, 11 - 1 = 10,
    // written x. Fewer than 13 digits gives an empty string, and a wrong barcode check digit gives
    // nullopt.
    EXPECT_EQ(BookEntry::isbnOfBarcode(QStringLiteral("9787510280467")), QStringLiteral("751028046x"));
    EXPECT_EQ(BookEntry::isbnOfBarcode(QStringLiteral("978-7-5102-8046-7")), QStringLiteral("751028046x"));
    EXPECT_EQ(BookEntry::isbnOfBarcode(QStringLiteral("97875102")), QString()); // still typing
    EXPECT_EQ(BookEntry::isbnOfBarcode(QStringLiteral("9787510280461")), std::nullopt);
    // barcodeOfIsbn puts 978 before the first nine digits and computes a new barcode check digit.
    // A short ISBN only gets 978 in front, and the wrong ISBN-10 check digit 5 (it should be x)
    // gives nullopt.
    EXPECT_EQ(BookEntry::barcodeOfIsbn(QStringLiteral("751028046x")), QStringLiteral("9787510280467"));
    EXPECT_EQ(BookEntry::barcodeOfIsbn(QStringLiteral("7-5101-0046-1")), QStringLiteral("9787510100468"));
    EXPECT_EQ(BookEntry::barcodeOfIsbn(QStringLiteral("75102")), QStringLiteral("97875102"));
    EXPECT_EQ(BookEntry::barcodeOfIsbn(QStringLiteral("7510280465")), std::nullopt);
}

TEST(BookEntry, SavingWritesEveryColumnAsTheRulesSay)
{
    Desk d;
    // The number is stored as typed, blanks included, while title, place, level and call number
    // are trimmed; a zch of blanks is stored as NULL.
    BookRecord b = typedBook(QStringLiteral(" B01 "));
    b.title = QStringLiteral("  他说\"好\" 'yes' 100% _x_ ");
    b.place = QStringLiteral(" 一号架 ");
    b.copies = QStringLiteral("3");
    b.pages = QStringLiteral("320");
    b.zch = QStringLiteral(" ");
    b.callNumber = QStringLiteral("I247.5/8 ");
    // The document path goes untrimmed into both address columns.
    b.document = QStringLiteral(" /srv/书/a.pdf ");
    b.level = QStringLiteral(" 普通 ");
    // A 10000-character summary shows long text is stored without being cut.
    b.summary = QString(10000, u'简');
    b.py = QStringLiteral("TSGL");
    const SaveResult r = BookEntry(d.db(), d.state, d.clock).save(b, {});
    ASSERT_TRUE(r.allStored()) << qPrintable(r.message());
    EXPECT_EQ(r.message(), QStringLiteral("保存完毕,请继续录入下一条!"));
    const auto row = d.db().first(QStringLiteral("select * from 图书"));
    ASSERT_TRUE(row);
    auto col = [&](const char* c) { return row->value(QString::fromUtf8(c)); };
    EXPECT_EQ(col("编号").toString(), QStringLiteral(" B01 "));
    EXPECT_EQ(col("名称").toString(), QStringLiteral("他说\"好\" 'yes' 100% _x_"));
    EXPECT_EQ(col("存放位置").toString(), QStringLiteral("一号架"));
    EXPECT_EQ(col("索书号").toString(), QStringLiteral("I247.5/8"));
    EXPECT_TRUE(col("zch").isNull());
    EXPECT_EQ(col("数量").toInt(), 3);
    EXPECT_EQ(Money::fromVariant(col("价格")), *Money::parse(QStringLiteral("12.5")));
    EXPECT_EQ(col("图片地址").toString(), QStringLiteral(" /srv/书/a.pdf "));
    EXPECT_EQ(col("绝对地址").toString(), QStringLiteral(" /srv/书/a.pdf "));
    EXPECT_EQ(col("简介").toString().size(), 10000);
    // An unset donor stays NULL. The other columns take fixed defaults, the operator name from
    // Desk's state and the time from Desk's clock.
    EXPECT_TRUE(col("捐赠人").isNull());
    EXPECT_EQ(col("物品级别").toString(), QStringLiteral("普通"));
    EXPECT_EQ(col("状态").toString(), QStringLiteral("正常"));
    EXPECT_EQ(col("来源").toString(), QStringLiteral("购买"));
    EXPECT_EQ(col("py").toString(), QStringLiteral("TSGL"));
    EXPECT_EQ(col("借出次数").toInt(), 0);
    EXPECT_EQ(col("登记人").toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(Db::toDateTime(col("入库时间")), test::testNow());
    // TmpA holds the clock's time as text followed by +A.
    EXPECT_EQ(col("TmpA").toString(), QStringLiteral("2026-03-14 09:30:00+A"));

    // A donor is written when given; the typed 种次号 when not blank.
    BookRecord donated = typedBook(QStringLiteral("B02"));
    donated.source = QStringLiteral("捐赠");
    donated.donor = QStringLiteral(" 张三 ");
    donated.zch = QStringLiteral("5");
    donated.callNumber = QStringLiteral("I247.5/5");
    ASSERT_TRUE(BookEntry(d.db(), d.state, d.clock).save(donated, {}).allStored());
    const auto row2 = d.db().first(QStringLiteral("select 捐赠人, zch, 索书号 from 图书 where 编号 = 'B02'"));
    // The donor is trimmed too, and the typed zch 5 is kept rather than replaced by a proposal.
    EXPECT_EQ(row2->value(0).toString(), QStringLiteral("张三"));
    EXPECT_EQ(row2->value(1).toInt(), 5);
    EXPECT_EQ(row2->value(2).toString(), QStringLiteral("I247.5/5"));
}

TEST(BookEntry, RefusedBoxesStoreNothing)
{
    Desk d;
    BookEntry entry(d.db(), d.state, d.clock);
    const struct {
        const char* name;
        std::function<void(BookRecord&, CopyRequest&)> change;
        const char* message;
        const char* focus;
    } cases[] = {
        {"blank number", [](BookRecord& b, CopyRequest&) { b.number = QStringLiteral("   "); }, "字体加重的项目必须填写完整!", ""},
        {"blank title", [](BookRecord& b, CopyRequest&) { b.title = QStringLiteral(" \n "); }, "字体加重的项目必须填写完整!", ""},
        {"empty barcode", [](BookRecord& b, CopyRequest&) { b.barcode.clear(); }, "字体加重的项目必须填写完整!", ""},
        {"blank copies", [](BookRecord& b, CopyRequest&) { b.copies = QStringLiteral(" "); }, "字体加重的项目必须填写完整!", ""},
        {"blank level", [](BookRecord& b, CopyRequest&) { b.level = QStringLiteral(" "); }, "字体加重的项目必须填写完整!", ""},
        {"empty price", [](BookRecord& b, CopyRequest&) { b.price.clear(); }, "字体加重的项目必须填写完整!", ""},
        {"huge copies", [](BookRecord& b, CopyRequest&) { b.copies = QStringLiteral("99999999999"); }, "数量必须是整数!", "Edit6"},
        {"two points", [](BookRecord& b, CopyRequest&) { b.price = QStringLiteral("1.2.3"); }, "价格必须是数字!", "Edit7"},
        {"huge zch", [](BookRecord& b, CopyRequest&) { b.zch = QStringLiteral("99999999999"); }, "种次号必须是整数!", "Edit18"},
        {"no count", [](BookRecord&, CopyRequest& c) { c.several = true; c.count = QStringLiteral(" "); }, "请输入要录入的数量!", "Edit19"},
        {"count 0", [](BookRecord&, CopyRequest& c) { c.several = true; c.count = QStringLiteral("0"); }, "录入数量必须是 1 到 999 之间的整数!", "Edit19"},
        {"count -1", [](BookRecord&, CopyRequest& c) { c.several = true; c.count = QStringLiteral("-1"); }, "录入数量必须是 1 到 999 之间的整数!", "Edit19"},
        {"count 1e3", [](BookRecord&, CopyRequest& c) { c.several = true; c.count = QStringLiteral("1e3"); }, "录入数量必须是 1 到 999 之间的整数!", "Edit19"},
        {"count 999999", [](BookRecord&, CopyRequest& c) { c.several = true; c.count = QStringLiteral("999999"); }, "录入数量必须是 1 到 999 之间的整数!", "Edit19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookRecord b = typedBook();
        CopyRequest request;
        c.change(b, request);
        const SaveResult r = entry.save(b, request);
        EXPECT_EQ(r.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(r.focus, QString::fromUtf8(c.focus));
        EXPECT_FALSE(r.allStored());
    }
    // Every refusal comes before any insert, so the table is still empty after the whole loop.
    EXPECT_EQ(d.count("select count(*) from 图书"), 0);
}

TEST(BookEntry, SeveralCopiesEachTakeTheNextCallNumber)
{
    Desk d;
    addNumbered(d, QStringLiteral("old"), QStringLiteral("I247.5"), 7);
    BookEntry entry(d.db(), d.state, d.clock);
    // The count and separator are trimmed. With zch 7 already in I247.5, the three copies take 8,
    // 9 and 10, numbered B01-1 to B01-3, all with the same barcode.
    const SaveResult r = entry.save(typedBook(), {true, QStringLiteral(" 3 "), QStringLiteral(" - ")});
    ASSERT_TRUE(r.allStored()) << qPrintable(r.message());
    EXPECT_EQ(r.separator, QStringLiteral("-"));
    EXPECT_EQ(column(d, "select 编号 || '|' || 索书号 || '|' || zch || '|' || 条形码 from 图书 where 编号 <> 'old' order by 编号"),
              (QStringList{"B01-1|I247.5/8|8|9787302123456", "B01-2|I247.5/9|9|9787302123456",
                           "B01-3|I247.5/10|10|9787302123456"}));
    // stored() lists the copies written, in order.
    EXPECT_EQ(r.stored().last().callNumber, QStringLiteral("I247.5/10"));

    // A blank separator becomes "."; without a class the typed call number stays.
    BookRecord noClass = typedBook(QStringLiteral("C"));
    noClass.classNo.clear();
    noClass.callNumber = QStringLiteral("X/1");
    // With no class no sequence number is drawn, so both copies keep the typed X/1.
    const SaveResult dots = entry.save(noClass, {true, QStringLiteral("2"), QStringLiteral("  ")});
    ASSERT_TRUE(dots.allStored());
    EXPECT_EQ(dots.separator, QStringLiteral("."));
    EXPECT_EQ(column(d, "select 编号 || '|' || 索书号 from 图书 where 编号 like 'C%' order by 编号"),
              (QStringList{"C.1|X/1", "C.2|X/1"}));
}

TEST(BookEntry, DuplicateNumbersAreRefusedAndNeverReportedSaved)
{
    Desk d;
    d.addBook(QStringLiteral("B01"), QStringLiteral("旧书"));
    d.addBook(QStringLiteral("B02-2"), QStringLiteral("旧书"));
    BookEntry entry(d.db(), d.state, d.clock);

    // A single record whose number exists is refused, with the number named in the message, and
    // the row count stays 2.
    const SaveResult one = entry.save(typedBook(), {});
    EXPECT_FALSE(one.allStored());
    EXPECT_EQ(one.message(), QStringLiteral("保存失败, 因为数据库中已经有这个编号了 (B01)"));
    EXPECT_EQ(d.count("select count(*) from 图书"), 2);

    // Of three copies only B02-2 collides; the other two are still written, and the message lists
    // the copies stored and not stored.
    const SaveResult three = entry.save(typedBook(QStringLiteral("B02")), {true, QStringLiteral("3"), QStringLiteral("-")});
    EXPECT_FALSE(three.allStored());
    EXPECT_EQ(three.message(), QStringLiteral("保存失败, 因为数据库中已经有这个编号了 (B02-2)\n\n"
                                              "已保存 2 册: B02-1, B02-3\n未保存 1 册: B02-2"));
    // A row the database refuses is said with its message, and not stored.
    BookRecord withNul = typedBook(QStringLiteral("B03"));
    // The database itself refuses the NUL character, and its message is passed on.
    withNul.title = QStringLiteral("坏") + QChar(0) + QStringLiteral("书");
    const SaveResult refused = entry.save(withNul, {});
    EXPECT_FALSE(refused.allStored());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("NUL"))) << qPrintable(refused.message());
    EXPECT_EQ(d.count("select count(*) from 图书 where 编号 = 'B03'"), 0);

    // The refused copy took no sequence number.
    EXPECT_EQ(column(d, "select 编号 || '|' || zch from 图书 where 条形码 = '9787302123456' order by 编号"),
              (QStringList{"B02-1|1", "B02-3|2"}));
}

TEST(BookEntry, ATakenSequenceNumberIsRenumberedAndSaid)
{
    Desk d;
    BookEntry entry(d.db(), d.state, d.clock);
    // Two operators were both proposed I247.5/1; the second to save gets /2.
    BookRecord first = typedBook(QStringLiteral("B1"));
    BookRecord second = typedBook(QStringLiteral("B2"));
    for (BookRecord* b : {&first, &second}) {
        b->callNumber = QStringLiteral("I247.5/1");
        b->zch = QStringLiteral("1");
    }
    // Both records propose zch 1. The first keeps it; the second finds 1 taken, takes 2, rewrites
    // its call number to match and reports this in renumbered.
    const SaveResult a = entry.save(first, {});
    const SaveResult b = entry.save(second, {});
    ASSERT_TRUE(a.allStored() && b.allStored());
    EXPECT_TRUE(a.copies.first().renumbered.isEmpty());
    EXPECT_EQ(b.copies.first().renumbered, QStringLiteral("种次号 1 已被其他图书使用, 已改为 2, 索书号 I247.5/2"));
    EXPECT_EQ(column(d, "select 索书号 || '|' || zch from 图书 order by 编号"),
              (QStringList{"I247.5/1|1", "I247.5/2|2"}));
}

TEST(BookEntry, ABookWithTheBarcodeComesBackBoxByBox)
{
    Desk d;
    BookRecord b = typedBook();
    b.author = QStringLiteral("鲁迅");
    b.zch = QStringLiteral("3");
    b.donor = QStringLiteral("李四");
    b.a1 = QStringLiteral("秘密");
    ASSERT_TRUE(BookEntry(d.db(), d.state, d.clock).save(b, {}).allStored());
    // A separate BookEntry does the lookup, so the values come from the saved row.
    BookEntry entry(d.db(), d.state, d.clock);
    // The lookup trims the barcode, finds nothing for an unknown one, and returns the boxes as
    // text: price 12.5, zch 3, and an empty string for the unset translator.
    EXPECT_FALSE(entry.bookWithBarcode(QStringLiteral("123")));
    const auto found = entry.bookWithBarcode(QStringLiteral(" 9787302123456 "));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, QStringLiteral("B01"));
    EXPECT_EQ(found->title, QStringLiteral("图书管理"));
    EXPECT_EQ(found->author, QStringLiteral("鲁迅"));
    EXPECT_EQ(found->price, QStringLiteral("12.5"));
    EXPECT_EQ(found->zch, QStringLiteral("3"));
    EXPECT_EQ(found->donor, QStringLiteral("李四"));
    EXPECT_EQ(found->a1, QStringLiteral("秘密"));
    EXPECT_EQ(found->translator, QString());
}

// Two workstations entering copies of different books of one class at once:
// every copy gets its own sequence number, none is lost.
TEST(BookEntry, TwoWorkstationsNeverShareACallNumber)
{
    Desk d;
    std::atomic<int> stored{0};
    constexpr int kRounds = 6, kCopies = 3;
    // Runs the lambda in 2 workers, each with its own Db for the same database.
    test::together(d.t.location(), 2, [&](Db& db, int worker) {
        BookEntry entry(db, d.state, d.clock);
        for (int round = 0; round < kRounds; ++round) {
            // One save of several copies, then one single record whose
            // proposed number the other workstation may take first.
            const QString base = QStringLiteral("W%1-%2").arg(worker).arg(round);
            // Each round saves three copies, then a single record whose proposed zch the other
            // worker may use first, which forces a renumbering.
            const SaveResult many = entry.save(typedBook(base), {true, QString::number(kCopies), QStringLiteral("-")});
            for (const CopyOutcome& c : many.copies)
                stored += c.stored;
            BookRecord single = typedBook(base + QStringLiteral("s"));
            const auto proposal = entry.nextCallNumber(single.classNo);
            single.callNumber = proposal->callNumber;
            single.zch = QString::number(proposal->zch);
            stored += entry.save(single, {}).allStored();
        }
    });
    // 2 workers × 6 rounds × (3 copies + 1 single) = 48 rows, all in class I247.5.
    const int expected = 2 * kRounds * (kCopies + 1);
    EXPECT_EQ(stored.load(), expected);
    const QStringList zch = column(d, "select zch from 图书 where 分类号 = 'I247.5' order by zch");
    EXPECT_EQ(zch.size(), expected);
    // 48 distinct values whose maximum is 48 can only be 1 to 48, so no number was skipped or
    // given twice.
    EXPECT_EQ(std::set<QString>(zch.begin(), zch.end()).size(), size_t(expected));
    EXPECT_EQ(d.count("select max(zch) from 图书"), expected);
}

// Quotes, percent signs, backslashes and long texts in every box come back
// as typed.
TEST(BookEntry, EveryBoxStoresWhatWasTyped)
{
    Desk d;
    BookEntry entry(d.db(), d.state, d.clock);
    // Quotes, SQL-like text, LIKE wildcards with a backslash, and a 10000-character string.
    const QString texts[] = {QStringLiteral("它说\"好\"'吗' O'Brien"), QStringLiteral("100%_\\x' or '1'='1"),
                             QString(10000, u'书')};
    for (const QString& t : texts) {
        // Starts from a default BookRecord, not typedBook, and puts the same text in every text
        // box, barcode included, so the lookup by barcode finds this row.
        BookRecord b;
        for (QString* box : {&b.number, &b.barcode, &b.title, &b.place, &b.publisher, &b.category, &b.category2,
                             &b.classNo, &b.pages, &b.author, &b.translator, &b.state, &b.level, &b.currency, &b.a2,
                             &b.summary, &b.callNumber, &b.isbn, &b.published, &b.a1, &b.attachment, &b.edition,
                             &b.document, &b.py, &b.source, &b.donor, &b.a3})
            *box = t;
        // Copies and price must be numbers, so they alone take fixed values.
        b.copies = QStringLiteral("2");
        b.price = QStringLiteral("3.5");
        const SaveResult r = entry.save(b, {});
        ASSERT_TRUE(r.allStored()) << qPrintable(r.message().left(200));
        const auto back = entry.bookWithBarcode(t);
        ASSERT_TRUE(back);
        BookRecord want = b;
        want.price = QStringLiteral("3.5");
        // Every text box must come back exactly as typed; copies comes back as 2 and price as 3.5.
        EXPECT_TRUE(back->number == want.number && back->title == want.title && back->place == want.place &&
                    back->publisher == want.publisher && back->category == want.category &&
                    back->category2 == want.category2 && back->classNo == want.classNo && back->pages == want.pages &&
                    back->author == want.author && back->translator == want.translator && back->state == want.state &&
                    back->level == want.level && back->currency == want.currency && back->a2 == want.a2 &&
                    back->summary == want.summary && back->callNumber == want.callNumber && back->isbn == want.isbn &&
                    back->published == want.published && back->a1 == want.a1 && back->attachment == want.attachment &&
                    back->edition == want.edition && back->document == want.document && back->py == want.py &&
                    back->source == want.source && back->donor == want.donor && back->a3 == want.a3 &&
                    back->copies == QStringLiteral("2") && back->price == want.price)
            << qPrintable(t.left(40));
    }
    // One row per text, three in all.
    EXPECT_EQ(d.count("select count(*) from 图书"), 3);
}
