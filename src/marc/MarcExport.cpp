#include "marc/MarcExport.h"

#include "db/Db.h"
#include "db/Money.h"
#include "marc/MarcWriter.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

namespace shelvar::marc {

namespace {

const QChar kMark(0x1F);

// The columns the records are made of, in this order in the statement that
// reads them: the listed books' other columns are never fetched.
enum Column { Number, Price, Isbn, Barcode, Title, Author, Publisher, Published, Pages, Attachment, Summary, Category, ClassNumber };
const char* const kColumns = "编号, 价格, isbn, 条形码, 名称, 作者, 出版社, 出版时间, 页数, 附件, 简介, 分类, 分类号";

QString value(const QSqlQuery& row, Column column)
{
    return row.isNull(column) ? QString() : row.value(column).toString().trimmed();
}

// The fields of one record, built into the builder; data is kept from field
// to field for its room.
class CnmarcFields {
public:
    explicit CnmarcFields(IsoRecordBuilder& record) : record_(record) {}

    // A field of indicators and subfields; nothing when every subfield is empty.
    void add(const char* tag, const char* indicators, std::initializer_list<std::pair<char, QString>> subfields)
    {
        data_ = QLatin1StringView(indicators);
        bool any = false;
        for (const auto& [code, text] : subfields) {
            if (text.isEmpty())
                continue;
            data_ += kMark;
            data_ += QChar::fromLatin1(code);
            // The marks and terminators are structure: they never travel inside a value.
            if (std::any_of(text.begin(), text.end(), isStructure)) {
                for (QChar ch : text)
                    if (!isStructure(ch))
                        data_ += ch;
            } else {
                data_ += text;
            }
            any = true;
        }
        if (any)
            record_.add(QLatin1StringView(tag), data_);
    }

private:
    static bool isStructure(QChar ch) { return ch == kMark || ch == QChar(0x1E) || ch == QChar(0x1D); }

    IsoRecordBuilder& record_;
    QString data_;
};

void addBook(CnmarcFields& fields, IsoRecordBuilder& record, const QSqlQuery& book)
{
    record.add(QLatin1StringView("001"), value(book, Number));
    QString price;
    if (!book.isNull(Price)) {
        // Two places at least, as catalogues write a price (CNY25.00).
        const Money m = Money::fromVariant(book.value(Price));
        price = QStringLiteral("CNY") + QString::number(m.toDouble(), 'f', m.units() % 100 != 0 ? 4 : 2);
    }
    const QString isbn = value(book, Isbn);
    fields.add("010", "  ", {{'a', isbn.isEmpty() ? value(book, Barcode) : isbn}, {'d', price}});
    fields.add("200", "1 ", {{'a', value(book, Title)}, {'f', value(book, Author)}});
    fields.add("210", "  ", {{'c', value(book, Publisher)}, {'d', value(book, Published)}});
    QString pages = value(book, Pages);
    if (pages == QLatin1String("0"))
        pages.clear();
    else if (!pages.isEmpty() && !pages.endsWith(QStringLiteral("页")))
        pages += QStringLiteral("页");
    fields.add("215", "  ", {{'a', pages}, {'e', value(book, Attachment)}});
    fields.add("330", "  ", {{'a', value(book, Summary)}});
    fields.add("606", "0 ", {{'a', value(book, Category)}});
    fields.add("690", "  ", {{'a', value(book, ClassNumber)}});
}

} // namespace

qint64 exportBooks(Db& db, const QString& sql, const QVariantList& params, const QString& path, bool utf8,
                   const std::function<void(qint64)>& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("%1 写不进去: %2").arg(path, file.errorString()).toStdString());
    // The list's own statement, in its order, narrowed to the columns the records need.
    const QString narrowed = QStringLiteral("select %1 from (%2) as listed").arg(QString::fromUtf8(kColumns), sql);
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(narrowed);
    for (const QVariant& v : params)
        q.addBindValue(db.dialect().bindable(v));
    if (!q.exec())
        throw DbError(q.lastError().text(), {}, narrowed);
    IsoRecordBuilder record(utf8);
    CnmarcFields fields(record);
    qint64 written = 0;
    QByteArray buffer;
    while (q.next()) {
        addBook(fields, record, q);
        record.appendTo(buffer);
        if (++written % 5000 == 0) {
            file.write(buffer);
            buffer.resize(0);
            if (progress)
                progress(written);
        }
    }
    file.write(buffer);
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("%1 写不进去: %2").arg(path, file.errorString()).toStdString());
    if (progress)
        progress(written);
    return written;
}

} // namespace shelvar::marc
