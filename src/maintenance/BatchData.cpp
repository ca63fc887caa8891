/*
 * Code lists and the location move for the batch window. Statements shown to the operator are
 * composed with their values written in, while the move itself runs with bound values.
 */
#include "maintenance/BatchData.h"

#include "db/Db.h"
#include "db/TextHelpers.h"

#include <stdexcept>

namespace shelvar {

QStringList BatchData::codes(const QString& table) const
{
    // Only the code tables of this window: the name becomes part of the statement.
    static const QStringList known{QStringLiteral("存放位置"), QStringLiteral("院系"), QStringLiteral("班级"),
                                   QStringLiteral("单位名称")};
    // The name is pasted into the SQL, so any table outside this list throws instead.
    if (!known.contains(table))
        throw std::invalid_argument("unknown code table");
    QStringList out;
    for (const QVariantList& row : db_.rows(QStringLiteral("select * from ") + table))
        out << row.value(0).toString();
    return out;
}

QString BatchData::locationStatement(const QString& table, const QString& from, const QString& to) const
{
    return SqlWithValues(QStringLiteral("update ") + table + QStringLiteral(" set 存放位置=? where 存放位置=?"),
                         {to, from}, dbKind_);
}

int BatchData::moveLocation(const QString& table, const QString& from, const QString& to) const
{
    if (!tables().contains(table))
        throw std::invalid_argument("not a catalogue");
    // Values bind in placeholder order, the new location first and then the old one; the return is
    // the number of rows changed.
    return db_.execute(QStringLiteral("update ") + table + QStringLiteral(" set 存放位置 = ? where 存放位置 = ?"),
                       {to, from});
}

QString BatchData::readerDeletionStatement(const std::optional<QString>& faculty, const std::optional<QString>& grade,
                                           const std::optional<QString>& unit) const
{
    QString sql = QStringLiteral("delete from 读者库 where cardid<>?");
    // The cardid condition is always present, so each chosen condition is simply appended. For
    // example, with 院系 and 单位部门 set and 班级 unset, this gives three values and "... cardid<>? and
    // 院系=? and 单位部门=?".
    QVariantList values{QStringLiteral("woshihaoyuedage")};
    const std::pair<const char*, const std::optional<QString>*> conditions[] = {
        {"院系", &faculty}, {"班级", &grade}, {"单位部门", &unit}};
    for (const auto& [column, value] : conditions) {
        if (!value->has_value())
            continue;
        sql += QStringLiteral(" and ") + QString::fromUtf8(column) + QStringLiteral("=?");
        values << **value;
    }
    return SqlWithValues(sql, values, dbKind_);
}

} // namespace shelvar
