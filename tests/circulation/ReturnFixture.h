/*
 * Extends Desk with a lend that writes a loan row and moves the item and reader counters the way
 * lending does. It also adds readers for copy counts, unreturned counts, card balances and loan
 * rows, a card balance setter, a clock setter and a parser for money literals, which the
 * circulation tests share.
 */
#pragma once

#include "support/Desk.h"

namespace shelvar::test {

// A desk with loans made as a lend makes them: a 借出记录 row on loan, the
// item's 数量 down and 借出次数 up, the reader's 未还数量 and 累计借阅次数 up.
struct LoanDesk : Desk {
    qint64 lend(const QString& reader, const QString& item, const QDate& lent, const QDate& due,
                Money rentPerDay = {}, const QString& kind = QStringLiteral("图书"))
    {
        // kind names the table, 图书 or 期刊; when the item row is missing, the loan gets the name 无
        // and the item number as its barcode.
        const auto row = db().first(QStringLiteral("select 名称, 条形码 from %1 where 编号 = ?").arg(kind), {item});
        // The reader name is built as 读者 plus the number rather than read from 读者库; the price,
        // level, handler and condition are fixed values.
        const qint64 id = db().insertId(
            QStringLiteral("insert into 借出记录(读者编号, 读者姓名, 编号, 名称, 条形码, 类别, 物品级别, 价格, 借阅日期, "
                           "应还日期, 已还, 租金, 借阅经手人, 物品状况) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {reader, QStringLiteral("读者") + reader, item, row ? row->value(0) : QVariant(QStringLiteral("无")),
             row ? row->value(1) : QVariant(item), kind, QStringLiteral("普通"),
             QVariant::fromValue(Money::fromUnits(250000)), lent, due, QStringLiteral("否"),
             QVariant::fromValue(rentPerDay), QStringLiteral("管理员乙"), QStringLiteral("完好")});
        // coalesce lets a null 借出次数 start from 0; the same holds for the reader counters below.
        db().execute(QStringLiteral("update %1 set 数量 = 数量 - 1, 借出次数 = coalesce(借出次数, 0) + 1 where 编号 = ?").arg(kind),
                     {item});
        db().execute(QStringLiteral("update 读者库 set 未还数量 = coalesce(未还数量, 0) + 1, "
                                    "累计借阅次数 = coalesce(累计借阅次数, 0) + 1 where 读者编号 = ?"),
                     {reader});
        return id;
    }
    void addPeriodical(const QString& no, const QString& title, int copies = 1)
    {
        db().execute(QStringLiteral("insert into 期刊(编号, 条形码, 名称, 数量) values (?, ?, ?, ?)"), {no, no, title, copies});
    }
    int copies(const QString& item, const QString& kind = QStringLiteral("图书"))
    {
        // A missing row gives an invalid value, which toInt turns into 0.
        return db().scalar(QStringLiteral("select 数量 from %1 where 编号 = ?").arg(kind), {item}).toInt();
    }
    int unreturned(const QString& reader)
    {
        return db().scalar(QStringLiteral("select 未还数量 from 读者库 where 读者编号 = ?"), {reader}).toInt();
    }
    Money balance(const QString& reader)
    {
        return Money::fromVariant(db().scalar(QStringLiteral("select 卡内金额 from 读者库 where 读者编号 = ?"), {reader}));
    }
    void setBalance(const QString& reader, Money m)
    {
        db().execute(QStringLiteral("update 读者库 set 卡内金额 = ? where 读者编号 = ?"), {QVariant::fromValue(m), reader});
    }
    // The result is dereferenced directly, so the loan row must exist.
    QSqlRecord loan(qint64 id) { return *db().first(QStringLiteral("select * from 借出记录 where id = ?"), {id}); }
    // Today is set at 15:45, so stored date-only values at midnight differ from the clock's time
    // of day.
    void setToday(const QDate& day) { clock.set(QDateTime(day, QTime(15, 45))); }
};

// Meant for literals known to be valid, because the parse result is dereferenced without a check.
inline Money yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

} // namespace shelvar::test
