#include "db/Money.h"
#include "db/TextHelpers.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace shelvar;

TEST(Isbn, ConversionsAsATable)
{
    struct Case { const char* in; const char* to10; const char* to13; }; // to13 nullptr: not checked
    const Case cases[] = {
        {"978-7-5102-8046-3", "751028046x", nullptr},   // r = 1 gives a lower-case x
        {"9787510100460", "7510100461", nullptr},       // r = 10 gives 11 - 10
        {"978751010", "", nullptr},                   // still being typed: no 10-digit form
        {"978abc1234567", "", "978978abc123"},       // no check digit over letters               // letters among characters 4-12
        {"751028046x", "", "9787510280467"},                 // odd 34, even 23: check digit 7
        {"75102", "", "97875102"},                           // too short: no check digit
        {"7-5102-8046-x", "", "9787510280467"},
        {"", "", "978"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Isbn13To10(QString::fromLatin1(c.in)), QString::fromLatin1(c.to10)) << c.in;
        if (c.to13) {
            EXPECT_EQ(Isbn10To13(QString::fromLatin1(c.in)), QString::fromLatin1(c.to13)) << c.in;
        }
    }
    // A check sum of 0 gives "0".
    EXPECT_EQ(Isbn13To10(QStringLiteral("9780000000000")), QStringLiteral("0000000000"));
}

TEST(Pinyin, InitialsByteByByte)
{
    EXPECT_EQ(PinyinInitial(0xD1, 0xA1), u'X'); // 选
    EXPECT_EQ(PinyinInitial(0xD1, 0xB9), u'Y'); // 压
    EXPECT_EQ(PinyinInitial('a', 'b'), u' ');
    EXPECT_EQ(PinyinInitial(0xD8, 0xA1), u' '); // second-level characters have no range
    EXPECT_EQ(PinyinInitial(0xB0, 0xA1), u'A'); // bounds are inclusive
    EXPECT_EQ(PinyinInitial(0xD7, 0xF9), u'Z');

    // Pairs are taken from the GBK bytes as they come: a single-byte character
    // shifts the pairing of everything after it.
    struct Case { const char* name; const char* py; };
    const Case cases[] = {
        {"图书管理", "TSGL"},
        {"中国历史", "ZGLS"},
        {"ab中国", "ZG"},        // "ab" is one pair without a letter, trimmed away
        {"中ab国", "Z G"},       // inner blanks stay
        {"中 国 历史", "Z  LS"}, // 20 B9 and FA 20 straddle characters
        {"a中国", "X"},          // 61 D6 no letter, D0 B9 falls in X's range, the odd byte is ignored
        {"C++程序", "T"},        // CC D0 straddles 程 and 序
        {"中国 ", "ZG"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakePy(QString::fromUtf8(c.name)), QString::fromUtf8(c.py)) << c.name;
}

TEST(SqlText, QuotesAndDelimitersByKind)
{
    EXPECT_EQ(SqlQuote(QStringLiteral("s")), QStringLiteral("'"));
    EXPECT_EQ(SqlQuote(QStringLiteral("a")), QStringLiteral("\""));
    EXPECT_EQ(SqlQuote(QStringLiteral("x")), QString());
    EXPECT_EQ(SqlDateDelim(QStringLiteral("s")), QStringLiteral("'"));
    EXPECT_EQ(SqlDateDelim(QStringLiteral("a")), QStringLiteral("#"));
    EXPECT_EQ(SqlDateDelim(QString()), QString());
    EXPECT_EQ(SqlWithValues(QStringLiteral("insert into t values (?, ?, ?, ?, '?')"),
                            {QStringLiteral("O'x"), 3, QDate(2026, 1, 2), QVariant::fromValue(Money::fromUnits(15000))},
                            QStringLiteral("a")),
              QStringLiteral("insert into t values (\"O'x\", 3, #2026-01-02#, 1.5, '?')"));
}
