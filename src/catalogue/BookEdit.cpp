/*
 * Loads, checks and saves the editable columns of one 图书 row, found by its number. load reads
 * editedColumns plus 数量; check returns an operator message, or an empty string when the values
 * pass. save gives the before and after values to saveChangedColumns with the original number, so
 * a book whose 编号 was changed is still found by its old one.
 */
#include "catalogue/BookEdit.h"

#include "db/Db.h"
#include "db/Money.h"

namespace shelvar {

namespace {

const QString kEntered = QStringLiteral("入库时间");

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

std::optional<BookValues> BookEdit::load(const QString& number) const
{
    QStringList columns = editedColumns();
    // 数量 is read for showing only; it is not in editedColumns, so save never writes it.
    columns << QStringLiteral("数量");
    return loadRow(db_, QStringLiteral("图书"), columns, number);
}

QString BookEdit::check(const BookValues& after)
{
    // A blank number is refused before the other checks.
    if (after.value(QStringLiteral("编号")).trimmed().isEmpty())
        return QStringLiteral("图书编号不能为空!");
    const QString price = after.value(QStringLiteral("价格")).trimmed();
    // An empty price passes; any other text must parse as Money.
    if (!price.isEmpty() && !Money::parse(price))
        return QStringLiteral("价格必须是数字!");
    const QString zch = after.value(QStringLiteral("zch")).trimmed();
    // The same holds for zch: empty passes, and any other text must be a whole number.
    if (!zch.isEmpty() && !isWholeNumberText(zch))
        return QStringLiteral("种次号必须是整数!");
    return {};
}

void BookEdit::save(const QString& originalNumber, const BookValues& before, const BookValues& after) const
{
    // The message is the one used when no row has the original number any more.
    saveChangedColumns(db_, {QStringLiteral("图书"), editedColumns(),
                             QStringLiteral("这本图书已不在数据库中(可能已被删除或改了编号),修改未保存。")},
                       originalNumber, before, after);
}

} // namespace shelvar
