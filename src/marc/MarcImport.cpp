/*
 * Supplies the pieces of the MARC book import: the start-value check and its two messages, the
 * insert into 图书 with each row's values, and PreviewRows, which hands stored previews to the
 * import runner as numbered rows.
 */
#include "marc/MarcImport.h"

#include "db/Db.h"
#include "db/Money.h"
#include "db/TextHelpers.h"

#include <QRegularExpression>
#include <limits>

namespace shelvar::marc {

namespace {

// Positions in a row's cells; PreviewRows copies BookPreview::values() in order, so these must
// follow that order.
enum Cell { 名称, 作者, isbn, 价格, 出版地, 出版社, 出版时间, 页数, 尺寸, 附件, 分类号, 分类名, 提要 };

} // namespace

QString notANumberMessage()
{
    return QStringLiteral("请输入合法的数字！");
}

QString tooLargeMessage(qint64 rows)
{
    return QStringLiteral("自动编号起始值太大: 加上 %1 条记录后编号会超过 %2。")
        .arg(rows)
        .arg(std::numeric_limits<qint32>::max());
}

std::optional<qint64> startValue(const QString& text, qint64 rows)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,10}$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    const qint64 v = t.toLongLong();
    // The pattern allows at most ten digits, so toLongLong cannot overflow; the start must fit
    // qint32 and start plus rows must not pass its maximum: 2147483000 with 647 rows reaches
    // exactly 2147483647 and is accepted, with 648 it is refused.
    if (v < std::numeric_limits<qint32>::min() || v + rows > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return v;
}

QString MarcBookImporter::insertSql()
{
    return QStringLiteral("insert into 图书(编号,条形码,名称,出版社,分类号,分类,二级分类,存放位置,索书号,作者,译者,数量,价格,"
                          "出版时间,页数,isbn,版次,借出次数,状态,简介,py,zch,币种,物品级别,登记人,入库时间,密级,附件,来源,"
                          "捐赠人,图片地址,绝对地址) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
}

QVariantList MarcBookImporter::values(const import::SourceRow& row) const
{
    auto cell = [&row](Cell c) { return row.cells.value(c).toString(); };
    const QString none;
    // A price that does not read as money is stored as 0.
    const Money price = Money::parse(cell(价格).trimmed()).value_or(Money{});
    const QString pages = cell(页数).isEmpty() ? QStringLiteral("0") : cell(页数);
    // 编号 is start_ plus the 1-based row number, so start 733 gives the first book 734; the isbn
    // cell fills both 条形码 and isbn, and empty pages become "0".
    return {QString::number(start_ + row.number), cell(isbn), cell(名称), cell(出版社), cell(分类号), cell(分类名),
            none, none, none, cell(作者), none, 1, QVariant::fromValue(price), cell(出版时间), pages, cell(isbn), none, 0,
            QStringLiteral("正常"), cell(提要), none, 0, none, QStringLiteral("普通"), operator_, today_, none, cell(附件),
            none, none, none, none};
}

void MarcBookImporter::importRow(Db& db, const import::SourceRow& row)
{
    db.execute(insertSql(), values(row));
}

QString MarcBookImporter::statementShown(const import::SourceRow& row) const
{
    // The same statement and values as importRow, rendered as text for display only.
    return SqlWithValues(insertSql(), values(row), dbKind_);
}

bool PreviewRows::next(import::SourceRow& row)
{
    if (at_ >= books_.size())
        return false;
    // Rows are numbered from 1, and cells are cleared first because the caller reuses one row
    // object across calls.
    row.number = at_ + 1;
    row.cells.clear();
    for (const QString& v : books_[at_].values())
        row.cells << v;
    ++at_;
    return true;
}

} // namespace shelvar::marc
