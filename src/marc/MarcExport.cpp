#include "marc/MarcExport.h"

#include "db/Db.h"
#include "db/Money.h"
#include "marc/MarcWriter.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace shelvar::marc {

namespace {

const QChar kMark(0x1F);

QString value(const QSqlRecord& r, const char* column)
{
    const int i = r.indexOf(QString::fromUtf8(column));
    return i < 0 || r.isNull(i) ? QString() : r.value(i).toString().trimmed();
}

// A field of indicators and subfields; nothing when every subfield is empty.
void addField(QList<MarcField>& out, const char* tag, const char* indicators,
              std::initializer_list<std::pair<char, QString>> subfields)
{
    QString data = QString::fromLatin1(indicators);
    bool any = false;
    for (const auto& [code, text] : subfields) {
        if (text.isEmpty())
            continue;
        // The marks and terminators are structure: they never travel inside a value.
        QString clean = text;
        clean.remove(kMark).remove(QChar(0x1E)).remove(QChar(0x1D));
        data += kMark;
        data += QChar::fromLatin1(code);
        data += clean;
        any = true;
    }
    if (any)
        out.append({QString::fromLatin1(tag), data});
}

} // namespace

QList<MarcField> cnmarcFields(const QSqlRecord& book)
{
    QList<MarcField> fields;
    fields.append({QStringLiteral("001"), value(book, "编号")});
    QString price;
    const int p = book.indexOf(QStringLiteral("价格"));
    if (p >= 0 && !book.isNull(p)) {
        // Two places at least, as catalogues write a price (CNY25.00).
        const Money m = Money::fromVariant(book.value(p));
        price = QStringLiteral("CNY") + QString::number(m.toDouble(), 'f', m.toString().section(u'.', 1).size() > 2 ? 4 : 2);
    }
    const QString isbn = value(book, "isbn").isEmpty() ? value(book, "条形码") : value(book, "isbn");
    addField(fields, "010", "  ", {{'a', isbn}, {'d', price}});
    addField(fields, "200", "1 ", {{'a', value(book, "名称")}, {'f', value(book, "作者")}});
    addField(fields, "210", "  ", {{'c', value(book, "出版社")}, {'d', value(book, "出版时间")}});
    QString pages = value(book, "页数");
    if (pages == QLatin1String("0"))
        pages.clear();
    else if (!pages.isEmpty() && !pages.endsWith(QStringLiteral("页")))
        pages += QStringLiteral("页");
    addField(fields, "215", "  ", {{'a', pages}, {'e', value(book, "附件")}});
    addField(fields, "330", "  ", {{'a', value(book, "简介")}});
    addField(fields, "606", "0 ", {{'a', value(book, "分类")}});
    addField(fields, "690", "  ", {{'a', value(book, "分类号")}});
    return fields;
}

qint64 exportBooks(Db& db, const QString& sql, const QVariantList& params, const QString& path, bool utf8,
                   const std::function<void(qint64)>& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("%1 写不进去: %2").arg(path, file.errorString()).toStdString());
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : params)
        q.addBindValue(db.dialect().bindable(v));
    if (!q.exec())
        throw DbError(q.lastError().text(), {}, sql);
    qint64 written = 0;
    QByteArray buffer;
    while (q.next()) {
        buffer += isoRecord(cnmarcFields(q.record()), utf8);
        if (++written % 5000 == 0) {
            file.write(buffer);
            buffer.clear();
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
