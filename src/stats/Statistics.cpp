#include "stats/Statistics.h"

#include "db/Db.h"
#include "db/Dialect.h"
#include "db/TextHelpers.h"

#include <QTime>

namespace shelvar {

const BorrowChartKind& BorrowChartKind::books()
{
    static const BorrowChartKind k{QStringLiteral("TBkChartFm"), QStringLiteral("图书统计"), QStringLiteral("图书"),
                                   QStringLiteral("借出次数"), QStringLiteral("名称"), QStringLiteral("编号")};
    return k;
}

const BorrowChartKind& BorrowChartKind::periodicals()
{
    static const BorrowChartKind k{QStringLiteral("TQkChartFm"), QStringLiteral("期刊统计"), QStringLiteral("期刊"),
                                   QStringLiteral("借出次数"), QStringLiteral("名称"), QStringLiteral("编号")};
    return k;
}

const BorrowChartKind& BorrowChartKind::readers()
{
    static const BorrowChartKind k{QStringLiteral("TRdChartFm"), QStringLiteral("读者信息"), QStringLiteral("读者库"),
                                   QStringLiteral("累计借阅次数"), QStringLiteral("读者姓名"), QStringLiteral("读者编号")};
    return k;
}

namespace Statistics {

namespace {

qint64 count(const Db& db, const QString& sql, const QVariantList& params = {})
{
    // A sum over no rows is null, shown as 0.
    return db.scalar(sql, params).toLongLong();
}

QString dbKindLetter(const Db& db)
{
    return db.kind() == DbEngine::Postgres ? QStringLiteral("s") : QStringLiteral("a");
}

} // namespace

QVariantList rangeParams(const QDate& from, const QDate& to)
{
    return {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0))};
}

InventoryTotals totals(const Db& db)
{
    InventoryTotals t;
    t.books = count(db, QStringLiteral("select count(编号) as num from 图书"));
    t.periodicals = count(db, QStringLiteral("select count(编号) as num from 期刊"));
    t.readers = count(db, QStringLiteral("select count(读者编号) as num from 读者库"));
    t.openLoans = count(db, QStringLiteral("select count(id) as num from 借出记录 where 已还=?"), {QStringLiteral("否")});
    t.allLoans = count(db, QStringLiteral("select count(id) as num from 借出记录"));
    t.booksInStock = count(db, QStringLiteral("select sum(数量) as num from 图书"));
    t.periodicalsInStock = count(db, QStringLiteral("select sum(数量) as num from 期刊"));
    return t;
}

InventoryRange range(const Db& db, const QDate& from, const QDate& to)
{
    const QVariantList r = rangeParams(from, to);
    InventoryRange f;
    f.loans = count(db, QStringLiteral("select count(id) as num from 借出记录 where 借阅日期>=? and 借阅日期<=?"), r);
    f.returns = count(db, QStringLiteral("select count(id) as num from 借出记录 where 归还日期>=? and 归还日期<=?"), r);
    f.booksIn = count(db, QStringLiteral("select count(编号) as num from 图书 where 入库时间>=? and 入库时间<=?"), r);
    f.periodicalsIn = count(db, QStringLiteral("select count(编号) as num from 期刊 where 入库时间>=? and 入库时间<=?"), r);
    f.readersIn = count(db, QStringLiteral("select count(读者编号) as num from 读者库 where 登记日期>=? and 登记日期<=?"), r);
    f.rentIncome = Money::fromVariant(
        db.scalar(QStringLiteral("select sum(实际租金) as num from 借出记录 where 已还=? and 归还日期>=? and 归还日期<=?"),
                  {QStringLiteral("是"), r[0], r[1]}));
    return f;
}

QString tableNotAllowedMessage(const QString& typed)
{
    return QStringLiteral("统计范围只能是\"图书\"或\"期刊\", 不能是\"%1\"!").arg(typed);
}

QString itemTable(const QString& typed)
{
    const QString name = typed.trimmed();
    // The name becomes part of the statement: only the two item tables pass.
    if (name != QStringLiteral("图书") && name != QStringLiteral("期刊"))
        throw StatisticsRefused(tableNotAllowedMessage(typed));
    return name;
}

QString classStatisticsSql(const QString& table)
{
    return QStringLiteral("select 分类,sum(数量) as 数量,sum(数量*价格)as 金额 from %1 group by 分类 ").arg(itemTable(table));
}

QString stockInSql(const QString& table)
{
    return QStringLiteral("select * from %1 where 入库时间>=? and 入库时间<=?").arg(itemTable(table));
}

QString reversedRangeMessage()
{
    return QStringLiteral("时间前后逻辑错误!");
}

QString operatorEntrySql()
{
    return QStringLiteral("SELECT 登记人, count(编号) AS 记录数, sum(价格) AS 总价格 FROM 图书 where 入库时间>=? and "
                          "入库时间<=? GROUP BY 登记人");
}

QString operatorEntryText(const Db& db, const QDate& from, const QDate& to)
{
    return SqlWithValues(operatorEntrySql(), {from, to}, dbKindLetter(db));
}

QList<ChartBar> chartBars(const Db& db, const BorrowChartKind& kind)
{
    // A counter never set counts as 0 (it would sort first on the server);
    // the key keeps rows of equal counts in one order on both engines, in
    // byte order as the embedded database compares text.
    QString sql;
    if (db.kind() == DbEngine::Postgres) {
        // The top 12 percent, rounded up (one row of a table that has rows),
        // counted inside the one statement. The counters take few values, so
        // the lowest count inside the share is found from the count of rows
        // per value first, and only the rows from that count up are sorted:
        // far fewer than the whole table.
        sql = QStringLiteral(
                  "with counts as (select coalesce(%2, 0) as c, count(*) as n from %3 group by 1), "
                  "ranked as (select c, sum(n) over (order by c desc) as upto, "
                  "(cast(sum(n) over () as bigint) * 12 + 99) / 100 as share from counts), "
                  "cut as materialized (select c, share from ranked where upto >= share order by c desc limit 1) "
                  "select %1, coalesce(%2, 0) from %3 where coalesce(%2, 0) >= (select c from cut) "
                  "order by coalesce(%2, 0) desc, %4 collate \"C\" limit (select share from cut)")
                  .arg(kind.labelColumn, kind.valueColumn, kind.table, kind.keyColumn);
    } else {
        sql = QStringLiteral("select %1, coalesce(%2, 0) from %3 order by coalesce(%2, 0) desc, %4 limit 12")
                  .arg(kind.labelColumn, kind.valueColumn, kind.table, kind.keyColumn);
    }
    QList<ChartBar> bars;
    for (const QVariantList& row : db.rows(sql))
        bars.append({row[0].toString(), row[1].toLongLong()});
    return bars;
}

} // namespace Statistics

} // namespace shelvar
