#include "catalogue/BookEdit.h"

#include "db/Db.h"
#include "db/Gbk.h"
#include "db/Money.h"
#include "db/TextHelpers.h"

#include <QSqlField>
#include <QSqlRecord>
#include <limits>

namespace shelvar {

namespace {

const QString kEntered = QStringLiteral("入库时间");

bool isWholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok && n >= 0 && n <= std::numeric_limits<int>::max();
}

// A box's text as the column stores it.
QVariant stored(const QString& column, const QString& text)
{
    if (column == QStringLiteral("价格"))
        return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Double)) : QVariant::fromValue(*Money::parse(text.trimmed()));
    if (column == QLatin1String("zch"))
        return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(text.trimmed().toInt());
    if (column == kEntered) {
        const QDateTime when = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
        return when.isValid() ? QVariant(when) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    if (column == QStringLiteral("物品级别") && text.trimmed().isEmpty())
        return QStringLiteral("普通");
    return text;
}

} // namespace

QStringList BookEdit::editedColumns()
{
    return {QStringLiteral("编号"),   QStringLiteral("条形码"), QStringLiteral("名称"),   QStringLiteral("出版社"),
            QStringLiteral("分类"),   QStringLiteral("二级分类"), QStringLiteral("存放位置"), QStringLiteral("页数"),
            QStringLiteral("价格"),   QStringLiteral("作者"),   QStringLiteral("译者"),   QStringLiteral("分类号"),
            QStringLiteral("索书号"), QStringLiteral("zch"),    QStringLiteral("币种"),   QStringLiteral("a1"),
            QStringLiteral("a2"),     QStringLiteral("a3"),     QStringLiteral("简介"),   QStringLiteral("版次"),
            QStringLiteral("isbn"),   QStringLiteral("附件"),   QStringLiteral("出版时间"), kEntered,
            QStringLiteral("绝对地址"), QStringLiteral("物品级别"), QStringLiteral("状态"),   QStringLiteral("py"),
            QStringLiteral("来源"),   QStringLiteral("捐赠人")};
}

QString BookEdit::pinyinUntrimmed(const QString& title)
{
    const QByteArray bytes = gbk::encode(title);
    QString out;
    for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
        out += PinyinInitial(static_cast<unsigned char>(bytes[k]), static_cast<unsigned char>(bytes[k + 1]));
    return out;
}

std::optional<BookValues> BookEdit::load(const QString& number) const
{
    const auto r = db_.first(QStringLiteral("select * from 图书 where 编号 = ?"), {number});
    if (!r)
        return std::nullopt;
    BookValues values;
    QStringList columns = editedColumns();
    columns << QStringLiteral("数量");
    for (const QString& c : columns) {
        const QVariant v = r->value(c);
        if (v.isNull())
            values[c] = QString();
        else if (c == kEntered)
            values[c] = Db::toDateTime(v).toString(QLatin1String(kDateTimeFormat));
        else if (c == QStringLiteral("价格"))
            values[c] = Money::fromVariant(v).toString();
        else
            values[c] = v.toString();
    }
    return values;
}

QString BookEdit::check(const BookValues& after)
{
    if (after.value(QStringLiteral("编号")).trimmed().isEmpty())
        return QStringLiteral("图书编号不能为空!");
    const QString price = after.value(QStringLiteral("价格")).trimmed();
    if (!price.isEmpty() && !Money::parse(price))
        return QStringLiteral("价格必须是数字!");
    const QString zch = after.value(QStringLiteral("zch")).trimmed();
    if (!zch.isEmpty() && !isWholeNumber(zch))
        return QStringLiteral("种次号必须是整数!");
    return {};
}

void BookEdit::save(const QString& originalNumber, const BookValues& before, const BookValues& after) const
{
    QStringList sets;
    QVariantList params;
    for (const QString& c : editedColumns()) {
        const QString now = after.value(c);
        const bool blankLevel = c == QStringLiteral("物品级别") && now.trimmed().isEmpty();
        if (now == before.value(c) && !blankLevel)
            continue;
        sets << c + QStringLiteral(" = ?");
        params << stored(c, now);
    }
    if (sets.isEmpty())
        return;
    params << originalNumber;
    db_.executeExpecting(1, QStringLiteral("这本图书已不在数据库中(可能已被删除或改了编号),修改未保存。"),
                         QStringLiteral("update 图书 set %1 where 编号 = ?").arg(sets.join(QStringLiteral(", "))), params);
}

} // namespace shelvar
