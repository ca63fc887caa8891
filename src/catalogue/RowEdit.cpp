/*
 * Loads and saves single rows for the edit windows. loadRow reads the row matching a 编号 into one
 * text per column, in the form the boxes show. saveChangedColumns writes back only the columns
 * whose text differs from what was loaded, and turns each text into the column's stored type
 * through stored(). isWholeNumberText serves the checks, and pinyinUntrimmed builds the initials
 * from a title.
 */
#include "catalogue/RowEdit.h"

#include "db/Db.h"
#include "db/Gbk.h"
#include "db/Money.h"
#include "db/TextHelpers.h"

#include <QSqlRecord>
#include <limits>

namespace shelvar {

namespace {

const QString kEntered = QStringLiteral("入库时间");

// These columns are stored as integers: a blank box becomes a null int, and otherwise the trimmed
// text is converted, so "007" is stored as 7.
bool isCounter(const QString& column)
{
    return column == QLatin1String("zch") || column == QStringLiteral("数量") || column == QStringLiteral("借出次数");
}

// A box's text as the column stores it.
QVariant stored(const QString& column, const QString& text)
{
    if (column == QStringLiteral("价格"))
        return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Double)) : QVariant::fromValue(*Money::parse(text.trimmed()));
    if (isCounter(column))
        return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(text.trimmed().toInt());
    if (column == kEntered) {
        // Parsing with the format loadRow writes lets an unchanged value round-trip; any other
        // text becomes a null date-time.
        const QDateTime when = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
        return when.isValid() ? QVariant(when) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    // A blank level is stored as 普通.
    if (column == QStringLiteral("物品级别") && text.trimmed().isEmpty())
        return QStringLiteral("普通");
    return text;
}

} // namespace

std::optional<ColumnValues> loadRow(const Db& db, const QString& table, const QStringList& columns,
                                    const QString& number)
{
    const auto r = db.first(QStringLiteral("select * from %1 where 编号 = ?").arg(table), {number});
    if (!r)
        return std::nullopt;
    ColumnValues values;
    for (const QString& c : columns) {
        const QVariant v = r->value(c);
        // A null becomes empty text, so it compares equal to an empty box when saving.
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

void saveChangedColumns(Db& db, const EditedTable& edited, const QString& originalNumber, const ColumnValues& before,
                        const ColumnValues& after)
{
    QStringList sets;
    QVariantList params;
    for (const QString& c : edited.columns) {
        const QString now = after.value(c);
        // A blank level is written even when it was blank on loading. For example, before "" and
        // after "" still produce "物品级别 = ?" with 普通.
        const bool blankLevel = c == QStringLiteral("物品级别") && now.trimmed().isEmpty();
        if (now == before.value(c) && !blankLevel)
            continue;
        sets << c + QStringLiteral(" = ?");
        params << stored(c, now);
    }
    // When nothing changed, no statement runs.
    if (sets.isEmpty())
        return;
    // The original number binds to the trailing placeholder, after all the column values.
    params << originalNumber;
    // Exactly one affected row is expected; edited.goneText is the message used when the row with
    // the original number is not there.
    db.executeExpecting(1, edited.goneText,
                        QStringLiteral("update %1 set %2 where 编号 = ?").arg(edited.table, sets.join(QStringLiteral(", "))),
                        params);
}

bool isWholeNumberText(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // Text counts as a whole number only from 0 to the int maximum: "-1", "2147483648" and empty
    // text all fail.
    return ok && n >= 0 && n <= std::numeric_limits<int>::max();
}

QString pinyinUntrimmed(const QString& title)
{
    const QByteArray bytes = gbk::encode(title);
    QString out;
    // The GBK bytes are read in pairs, and each pair gives one initial. With 5 bytes, the pairs at
    // 0 and 2 are read and the fifth byte is dropped by the k + 1 < size test.
    for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
        out += PinyinInitial(static_cast<unsigned char>(bytes[k]), static_cast<unsigned char>(bytes[k + 1]));
    return out;
}

} // namespace shelvar
