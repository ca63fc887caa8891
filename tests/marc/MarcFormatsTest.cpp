/*
 * Checks the MARC readers end to end. Test text or raw record bytes go through parseRecord,
 * parseMarcXml or readMarc into fields. previewOf then maps those fields onto the BookPreview
 * columns that the assertions read. Test text writes the subfield mark as "^", and the helpers
 * turn it into 0x1F before anything is parsed, so test data can't hold a literal caret. The cases
 * cover MARC 21 field choice and punctuation trimming, charset detection across MARC-8, UTF-8 and
 * GBK, and MARC-XML with its failures.
 */
#include "db/Gbk.h"
#include "marc/MarcRecords.h"
#include "marc/MarcWriter.h"

#include <gtest/gtest.h>

using namespace shelvar;
using namespace shelvar::marc;

namespace {

// "^" in the test's text stands for the subfield mark.
QList<MarcField> fields(const QList<std::pair<const char*, const char*>>& tagged)
{
    QList<MarcField> out;
    // Tags are read as Latin-1 and data as UTF-8, so the Chinese test text survives, and every
    // caret becomes 0x1F.
    for (const auto& [tag, data] : tagged)
        out.append({QString::fromLatin1(tag), QString::fromUtf8(data).replace(u'^', QChar(0x1F))});
    return out;
}

QString column(const BookPreview& b, const char* caption)
{
    // The caption is found by its position in captions(). A caption that isn't there gives index
    // -1, and value(-1) returns an empty string, so a mistyped caption only passes where "" is
    // expected.
    return b.values().value(int(BookPreview::captions().indexOf(QString::fromUtf8(caption))));
}

// A MARC 21 record of raw field bytes, leader position 9 blank unless given.
QByteArray marc21Bytes(const QList<std::pair<const char*, QByteArray>>& tagged, char coding = ' ')
{
    QList<std::pair<QString, QByteArray>> raw;
    // This works on bytes rather than text so that a case can put MARC-8 escapes or GBK bytes
    // straight into a field; only the caret is replaced.
    for (const auto& [tag, bytes] : tagged)
        raw.append({QString::fromLatin1(tag), QByteArray(bytes).replace('^', '\x1F')});
    // coding fills leader position 9, the MARC 21 character coding slot, where 'a' declares
    // Unicode.
    return isoRecordOfBytes(raw, coding);
}

} // namespace

TEST(MarcFormats, Marc21MappingTable)
{
    // Each case is one record, the caption to read from its preview, and the text that column must
    // hold.
    struct Case {
        QList<std::pair<const char*, const char*>> record;
        const char* column;
        const char* expected;
    };
    // Traced: in the 020 field, $a "0471958697 (pbk. : alk. paper)" gives isbn 0471958697 with the
    // qualifier dropped. $c "$15.00" gives the price 15.00, as "CNY25.50" gives 25.50. When 264
    // and 260 both name a publisher, 260's Hyperion wins. 082 wins over 050 for the class number,
    // and 050 $a is used only when 082 is absent.
    const Case cases[] = {
        {{{"245", "10^aThe Computer Bible /^cJ. Arthur Baird, editors."}}, "名称", "The Computer Bible"},
        {{{"245", "00^aInternet world."}}, "名称", "Internet world"},
        {{{"100", "1 ^aMairs, John W."}, {"245", "14^aThe Puget Sound Region :"}, {"700", "10^aHoerauf, Eugene A.,^ejoint author."}},
         "作者", "Mairs, John W.; Hoerauf, Eugene A."},
        {{{"245", "04^aX"}, {"700", "10^aBaird, J. Arthur"}, {"700", "10^aFreedman, David Noel,^d1922-"}},
         "作者", "Baird, J. Arthur; Freedman, David Noel"},
        {{{"245", "00^aX"}, {"020", "  ^a0471958697 (pbk. : alk. paper)^c$15.00"}}, "isbn", "0471958697"},
        {{{"245", "00^aX"}, {"020", "  ^a0471958697 (pbk. : alk. paper)^c$15.00"}}, "价格", "15.00"},
        {{{"245", "00^aX"}, {"020", "  ^a9787020002207^cCNY25.50"}}, "价格", "25.50"},
        {{{"245", "00^aX"}, {"260", "0 ^aNew York :^bSociety of Nuclear Medicine,^c[c1974]"}}, "出版地", "New York"},
        {{{"245", "00^aX"}, {"260", "0 ^aNew York :^bSociety of Nuclear Medicine,^c[c1974]"}}, "出版社", "Society of Nuclear Medicine"},
        {{{"245", "00^aX"}, {"260", "0 ^aNew York :^bSociety of Nuclear Medicine,^c[c1974]"}}, "出版时间", "1974"},
        {{{"245", "00^aX"}, {"264", " 1^aLondon :^bPenguin Books,^c2015."}}, "出版社", "Penguin Books"},
        {{{"245", "00^aX"}, {"264", " 1^aLondon :^bPenguin Books,^c2015."}, {"260", "  ^bHyperion,^cc1993."}}, "出版社", "Hyperion"},
        {{{"245", "00^aX"}, {"300", "  ^axiv, 573 p. :^bill. ;^c24 cm.^e1 CD-ROM."}}, "页数", "573页"},
        {{{"245", "00^aX"}, {"300", "  ^axiv, 573 p. :^bill. ;^c24 cm.^e1 CD-ROM."}}, "尺寸", "24 cm."}, // an abbreviation keeps its point
        {{{"245", "00^aX"}, {"300", "  ^axiv, 573 p. :^bill. ;^c24 cm.^e1 CD-ROM."}}, "附件", "1 CD-ROM"},
        {{{"245", "00^aX"}, {"300", "  ^av. ;^c28 cm."}}, "页数", ""},
        {{{"245", "00^aX"}, {"050", "00^aRC71.3^b.W67 1971"}, {"082", "00^a616.07/575^219"}}, "分类号", "616.07/575"},
        {{{"245", "00^aX"}, {"050", "00^aG1467.P8^bM3 1974"}}, "分类号", "G1467.P8"},
        {{{"245", "00^aX"}, {"650", " 0^aRadioisotope scanning^xData processing."}}, "分类名", "Radioisotope scanning"},
        {{{"245", "00^aX"}, {"520", "  ^aA history of the night shift."}}, "提要", "A history of the night shift."},
        // A record with a CNMARC title is read as CNMARC, whatever else it has.
        {{{"200", "1 ^a数据库原理^f张三"}, {"245", "00^aOther"}}, "名称", "数据库原理"},
    };
    for (const Case& c : cases) {
        // previewOf takes the field list directly, with no ISO bytes in between.
        const BookPreview b = previewOf(fields(c.record));
        // The first field's data and the caption go into the failure message so that a failing row
        // can be told apart from the others.
        EXPECT_EQ(column(b, c.column), QString::fromUtf8(c.expected)) << c.record.first().second << " " << c.column;
    }
}

TEST(MarcFormats, Marc8Utf8AndGbkRecordsReadAsText)
{
    // Each case pairs record bytes with the charset a target would name; Auto leaves detection to
    // parseRecord.
    struct Case {
        const char* what;
        QByteArray record;
        MarcCharset charset;
        const char* title;
        const char* author;
    };
    // The GBK bytes are built at run time from the Unicode text, so the expected title is the same
    // string that was encoded.
    const QByteArray gbkTitle = gbk::encode(QStringLiteral("红楼梦"));
    const QByteArray rareGbk = gbk::encode(QStringLiteral("陶喆传")); // 喆 lies outside GB2312
    const Case cases[] = {
        {"MARC-8: a combining mark before its letter, and Chinese in EACC",
         marc21Bytes({{"100", "1 ^a\x1B$1!04!BX\x1B(B"}, {"245", "10^aCaf\xE2" "e society /"}}), MarcCharset::Auto,
         "Café society", "中文"},
        {"UTF-8 said by the leader", marc21Bytes({{"100", "1 ^a曹雪芹"}, {"245", "10^aCafé 红楼梦"}}, 'a'), MarcCharset::Auto,
         "Café 红楼梦", "曹雪芹"},
        {"GBK in a MARC 21 record whose leader says nothing",
         marc21Bytes({{"100", "1 ^a" + gbk::encode(QStringLiteral("曹雪芹"))}, {"245", "10^a" + gbkTitle}}),
         MarcCharset::Auto, "红楼梦", "曹雪芹"},
        {"GBK named by the target, with a character outside GB2312",
         marc21Bytes({{"245", "10^a" + rareGbk}}), MarcCharset::Gbk, "陶喆传", ""},
        {"MARC-8 named by the target", marc21Bytes({{"245", "10^aSe\xE4" "nor"}}), MarcCharset::Marc8, "Señor", ""},
        {"CNMARC in GBK", isoRecord(fields({{"200", "1 ^a数据库原理^f张三主编"}})), MarcCharset::Auto, "数据库原理", "张三主编"},
    };
    for (const Case& c : cases) {
        // An empty error is required before the fields are worth previewing, since a decoding
        // failure would otherwise show up only as wrong titles.
        const ParsedRecord parsed = parseRecord(c.record, c.charset);
        ASSERT_TRUE(parsed.error.isEmpty()) << c.what;
        const BookPreview b = previewOf(parsed.fields);
        EXPECT_EQ(b.名称, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(b.作者, QString::fromUtf8(c.author)) << c.what;
    }
    // A file of MARC 21 records goes through the MARC import's reading too.
    const MarcFile file = readMarc(cases[0].record + "\r\n" + cases[2].record + "\r\n");
    ASSERT_EQ(file.books.size(), 2);
    EXPECT_EQ(file.books[0].名称, QStringLiteral("Café society"));
    EXPECT_EQ(file.books[1].名称, QStringLiteral("红楼梦"));
}

TEST(MarcFormats, MarcXmlRecordsAndTheirErrors)
{
    const QByteArray xml = R"(<?xml version="1.0"?>
<zs:recordData xmlns:zs="http://www.loc.gov/zing/srw/">
<record xmlns="http://www.loc.gov/MARC21/slim">
  <leader>00366nam a22001698a 4500</leader>
  <controlfield tag="001">   11224466 </controlfield>
  <datafield tag="100" ind1="1" ind2="0"><subfield code="a">Jack Collins</subfield></datafield>
  <datafield tag="245" ind1="1" ind2="0"><subfield code="a">红楼梦 /</subfield><subfield code="c">曹雪芹</subfield></datafield>
  <datafield tag="260" ind1=" " ind2=" "><subfield code="b">人民文学出版社 &amp; 合作者,</subfield><subfield code="c">1982</subfield></datafield>
</record>
<record xmlns="http://www.loc.gov/MARC21/slim"><datafield tag="245"><subfield code="a">second</subfield></datafield></record>
</zs:recordData>)";
    // The SRU wrapper element around the records must not hide them from the parser.
    const ParsedRecord parsed = parseMarcXml(xml);
    ASSERT_TRUE(parsed.error.isEmpty()) << qPrintable(parsed.error);
    // Four fields means that only the first record is read: 001, 100, 245 and 260. The leader is
    // not counted as a field, and the second record is ignored.
    ASSERT_EQ(parsed.fields.size(), 4);
    // Control field data keeps its leading and trailing spaces exactly.
    EXPECT_EQ(parsed.fields[0].data, QStringLiteral("   11224466 "));
    // A data field becomes the same indicators-then-subfields text an ISO record gives, so
    // previewOf needs no separate XML path.
    EXPECT_EQ(parsed.fields[2].data, QStringLiteral("10\x1F" "a红楼梦 /\x1F" "c曹雪芹"));
    const BookPreview b = previewOf(parsed.fields);
    EXPECT_EQ(b.名称, QStringLiteral("红楼梦"));
    EXPECT_EQ(b.作者, QStringLiteral("Jack Collins"));
    // The entity is decoded and the trailing comma is trimmed.
    EXPECT_EQ(b.出版社, QStringLiteral("人民文学出版社 & 合作者"));
    EXPECT_EQ(b.出版时间, QStringLiteral("1982"));

    // An unclosed element, a document without a record, and empty input must each set error.
    EXPECT_FALSE(parseMarcXml("<record><datafield tag=\"245\"><subfield code=\"a\">x</record>").error.isEmpty());
    EXPECT_FALSE(parseMarcXml("<html>no record</html>").error.isEmpty());
    EXPECT_FALSE(parseMarcXml(QByteArray()).error.isEmpty());
}
