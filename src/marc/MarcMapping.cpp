// The fields a book is catalogued from, one table per MARC format and one
// engine that reads a record through its table.

#include "marc/MarcRecords.h"

#include <QRegularExpression>
#include <QVarLengthArray>

namespace shelvar::marc {

namespace {

// How a subfield's text becomes a column's value.
enum class Clean {
    AsIs,
    Isbd,      // without the closing ISBD punctuation: "New York :" gives "New York"
    Name,      // a name without its closing comma: "Freedman, David Noel," (initials keep their point)
    Left8,     // the first eight characters: "2010.05" stays, "20100512xx" gives "20100512"
    Year,      // the first four-digit year: "[c1974]" gives 1974
    PagesYe,   // up to and with "页": "235页, 图" gives "235页"
    PagesP,    // the count before "p.": "xiv, 573 p. :" gives "573页"
    PriceCny,  // the number after "CNY", up to two places after its point
    Price,     // the first number, up to two places after its point: "$15.00" gives 15.00
    FirstWord, // the first word: "0471958697 (pbk.)" gives 0471958697
};

// Rules of one column gather either the first value found (Last: the last
// occurrence of the tag that has one) or every value (Append).
enum class Gather { Last, Append };

struct Rule {
    const char* tag;
    char code; // 0: the whole field
    QString BookPreview::*column;
    Clean clean = Clean::AsIs;
    Gather gather = Gather::Last;
};

using B = BookPreview;

const Rule kCnmarc[] = {
    {"200", 'a', &B::名称},
    {"200", 'f', &B::作者},
    {"010", 'a', &B::isbn},
    {"010", 0, &B::价格, Clean::PriceCny},
    {"210", 'a', &B::出版地},
    {"210", 'c', &B::出版社},
    {"210", 'd', &B::出版时间, Clean::Left8},
    {"215", 'a', &B::页数, Clean::PagesYe},
    {"215", 'd', &B::尺寸},
    {"215", 'e', &B::附件},
    {"690", 'a', &B::分类号},
    {"606", 'a', &B::分类名},
    {"330", 'a', &B::提要},
};

const Rule kMarc21[] = {
    {"245", 'a', &B::名称, Clean::Isbd},
    {"100", 'a', &B::作者, Clean::Name, Gather::Append},
    {"700", 'a', &B::作者, Clean::Name, Gather::Append},
    {"020", 'a', &B::isbn, Clean::FirstWord},
    {"020", 'c', &B::价格, Clean::Price},
    {"260", 'a', &B::出版地, Clean::Isbd},
    {"264", 'a', &B::出版地, Clean::Isbd},
    {"260", 'b', &B::出版社, Clean::Isbd},
    {"264", 'b', &B::出版社, Clean::Isbd},
    {"260", 'c', &B::出版时间, Clean::Year},
    {"264", 'c', &B::出版时间, Clean::Year},
    {"300", 'a', &B::页数, Clean::PagesP},
    {"300", 'c', &B::尺寸, Clean::Isbd},
    {"300", 'e', &B::附件, Clean::Isbd},
    {"082", 'a', &B::分类号, Clean::Isbd},
    {"050", 'a', &B::分类号, Clean::Isbd},
    {"650", 'a', &B::分类名, Clean::Isbd},
    {"520", 'a', &B::提要},
};

// The first number of the text, up to two places after its point ("CNY25.00元" gives 25.00).
QString numberIn(const QString& text)
{
    qsizetype from = 0;
    while (from < text.size() && !text[from].isDigit())
        ++from;
    qsizetype end = from;
    while (end < text.size() && text[end].isDigit())
        ++end;
    if (end > from && end + 1 < text.size() && text[end] == u'.' && text[end + 1].isDigit())
        end += end + 2 < text.size() && text[end + 2].isDigit() ? 3 : 2;
    return text.mid(from, end - from);
}

QString withoutClosingPunctuation(QString s, bool keepPoint)
{
    static const QString closing = QStringLiteral(" /:;=,");
    for (;;) {
        s = s.trimmed();
        if (!s.isEmpty() && closing.contains(s.back())) {
            s.chop(1);
            continue;
        }
        // A closing point ends a title, not an initial or a short abbreviation ("R.", "Jr.").
        if (!keepPoint && s.endsWith(u'.')) {
            const int word = int(s.lastIndexOf(u' ', -2)) + 1;
            if (s.size() - 1 - word >= 4) {
                s.chop(1);
                continue;
            }
        }
        return s;
    }
}

QString cleaned(const QString& text, Clean how)
{
    switch (how) {
    case Clean::AsIs:
        return text;
    case Clean::Isbd:
        return withoutClosingPunctuation(text, false);
    case Clean::Name:
        return withoutClosingPunctuation(text, true);
    case Clean::Left8:
        return text.left(8);
    case Clean::Year: {
        static const QRegularExpression year(QStringLiteral("[0-9]{4}"));
        const QString y = year.match(text).captured(0);
        return y.isEmpty() ? withoutClosingPunctuation(text, false) : y;
    }
    case Clean::PagesYe: {
        const int ye = int(text.indexOf(QStringLiteral("页")));
        return ye < 0 ? QString() : text.left(ye + 1);
    }
    case Clean::PagesP: {
        static const QRegularExpression pages(QStringLiteral("([0-9]+)\\s*(p\\b|pages|页)"));
        const QString n = pages.match(text).captured(1);
        return n.isEmpty() ? QString() : n + QStringLiteral("页");
    }
    case Clean::PriceCny: {
        const int cny = int(text.indexOf(QStringLiteral("CNY")));
        const QString after = cny < 0 ? QString() : text.mid(cny + 3).section(QChar(0x1F), 0, 0).trimmed();
        return after.isEmpty() || !after[0].isDigit() ? QString() : numberIn(after);
    }
    case Clean::Price:
        return numberIn(text);
    case Clean::FirstWord:
        return text.trimmed().section(u' ', 0, 0);
    }
    return text;
}

template <std::size_t N>
BookPreview apply(const Rule (&rules)[N], const QList<MarcField>& fields)
{
    BookPreview b;
    QVarLengthArray<QString BookPreview::*, 16> found; // columns a rule above has given
    for (const Rule& r : rules) {
        if (r.gather == Gather::Last && found.contains(r.column))
            continue;
        QString last;
        for (const MarcField& f : fields) {
            if (f.tag != QLatin1String(r.tag, 3))
                continue;
            const QString v = cleaned(r.code ? f.subfield(QLatin1Char(r.code)) : f.data, r.clean);
            if (v.isEmpty())
                continue;
            if (r.gather == Gather::Append)
                b.*r.column += (b.*r.column).isEmpty() ? v : QStringLiteral("; ") + v;
            else
                last = v;
        }
        if (!last.isEmpty())
            b.*r.column = last;
        if (!(b.*r.column).isEmpty())
            found << r.column;
    }
    return b;
}

} // namespace

MarcFormat formatOf(const QStringList& tags)
{
    return tags.contains(QLatin1String("245")) && !tags.contains(QLatin1String("200")) ? MarcFormat::Marc21
                                                                                        : MarcFormat::Cnmarc;
}

MarcFormat formatOf(const QList<MarcField>& fields)
{
    bool title245 = false;
    for (const MarcField& f : fields) {
        if (f.tag == QLatin1String("200"))
            return MarcFormat::Cnmarc;
        title245 = title245 || f.tag == QLatin1String("245");
    }
    return title245 ? MarcFormat::Marc21 : MarcFormat::Cnmarc;
}

BookPreview previewOf(const QList<MarcField>& fields)
{
    return formatOf(fields) == MarcFormat::Marc21 ? apply(kMarc21, fields) : apply(kCnmarc, fields);
}

} // namespace shelvar::marc
