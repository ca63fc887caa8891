/*
 * Builds the loan history search and deletes single loan records. build turns LoanConditions into
 * listSql with a where clause of positional placeholders and a matching parameter list, or into a
 * refusal. remove works in one database unit: it rereads the record, gives an open loan's copy
 * back to the item and the reader, writes the administrator log and deletes. It retries when the
 * delete finds the record changed.
 */
#include "admin/LoanRecords.h"

#include "config/LoginState.h"
#include "db/AdminLog.h"
#include "db/Clock.h"
#include "db/Db.h"

namespace shelvar {

QString LoanRecords::listSql()
{
    return QStringLiteral(
        "select 读者编号, 读者姓名, 条形码, 编号, 名称, 类别, 价格, 附件, 借阅日期, 归还日期, 应还日期, 已还, 租金, "
        "借阅经手人, 归还经手人, 物品状况, 赔偿金额, 归还备注, 实际租期, 实际租金, 罚金, id, 押金, cardId, 物品级别 "
        "from 借出记录");
}

LoanQuery LoanRecords::build(const LoanConditions& c)
{
    LoanQuery q;
    // Texts are trimmed, so a box of spaces counts as empty and adds no condition.
    const std::pair<const char*, QString> exact[] = {{"编号", c.编号.trimmed()},
                                                     {"名称", c.名称.trimmed()},
                                                     {"条形码", c.条形码.trimmed()},
                                                     {"读者编号", c.读者编号.trimmed()},
                                                     {"读者姓名", c.读者姓名.trimmed()}};
    const bool anyText = std::any_of(std::begin(exact), std::end(exact), [](const auto& e) { return !e.second.isEmpty(); });
    if (!anyText && !c.lent && !c.returned && !c.已还) {
        q.refusal = QStringLiteral("请设置查询条件.");
        return q;
    }
    // A range whose end is before its start is refused; from and to on the same day is allowed.
    if (c.lent && c.lent->second < c.lent->first) {
        q.refusal = QStringLiteral("借阅时间条件不符合正常逻辑!");
        return q;
    }
    if (c.returned && c.returned->second < c.returned->first) {
        q.refusal = QStringLiteral("归还时间条件不符合正常逻辑!");
        return q;
    }
    QStringList conditions;
    for (const auto& [column, value] : exact) {
        if (value.isEmpty())
            continue;
        conditions << QString::fromUtf8(column) + QStringLiteral(" = ?");
        // Each condition appends its value at once, keeping params in the order of the ? marks:
        // texts, then ranges, then 已还.
        q.params << value;
    }
    // Whole days: up to the end of the "to" day, whatever time of day a row holds.
    const std::pair<const char*, const std::optional<std::pair<QDate, QDate>>*> ranges[] = {
        {"借阅日期", &c.lent}, {"归还日期", &c.returned}};
    for (const auto& [column, range] : ranges) {
        if (!*range)
            continue;
        const QString name = QString::fromUtf8(column);
        conditions << name + QStringLiteral(" >= ?") << name + QStringLiteral(" < ?");
        // The "to" day plus one, at midnight, is an exclusive bound. A range from day D to day D
        // covers every time on D and nothing of the next day.
        q.params << (*range)->first.startOfDay() << (*range)->second.addDays(1).startOfDay();
    }
    if (c.已还) {
        conditions << QStringLiteral("已还 = ?");
        q.params << c.已还->trimmed();
    }
    q.sql = listSql() + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return q;
}

QString LoanRecords::deleteQuestion(const QString& readerName, const QString& title, bool open)
{
    QString text = QStringLiteral("您是否要删除读者姓名: (") + readerName + QStringLiteral("), 名称: (") + title + u')';
    if (open)
        text += QStringLiteral("\n这本还没有归还: 删除后物品的数量加回 1, 读者的未还数量减 1。");
    return text;
}

LoanRecords::Outcome LoanRecords::remove(qint64 id)
{
    // Refused without touching the database when the login has no administrator right.
    if (!state_.qxadmin)
        return {false, QStringLiteral("没有管理员权限！")};
    const QString gone = QStringLiteral("这条借出记录已经被删除了。");
    // A return or a delete at another workstation between the read and the
    // delete makes the delete change nothing: the unit is undone and runs
    // again on what the record has become.
    for (int attempt = 0;; ++attempt) {
        try {
            return db_.transact([&]() -> Outcome {
                const auto loan = db_.first(
                    QStringLiteral("select 读者编号, 读者姓名, 编号, 名称, 类别, 已还 from 借出记录 where id = ?"), {id});
                // A record already gone returns at once, without a retry.
                if (!loan)
                    return {false, gone};
                const QString readerNo = loan->value(0).toString();
                const QString itemNo = loan->value(2).toString();
                const QString table = loan->value(4).toString();
                const bool open = loan->value(5).toString() == QStringLiteral("否");
                // Only a loan marked 否 gives its copy back; for a returned loan only the log and
                // the delete run.
                if (open) {
                    // The item table by its name in 类别; only the two item tables.
                    if (table == QStringLiteral("图书") || table == QStringLiteral("期刊"))
                        db_.execute(QStringLiteral("update %1 set 数量 = 数量 + 1 where 编号 = ?").arg(table), {itemNo});
                    // The count is lowered only while above 0, so it never goes negative.
                    db_.execute(QStringLiteral("update 读者库 set 未还数量 = 未还数量 - 1 where 读者编号 = ? and 未还数量 > 0"),
                                {readerNo});
                }
                adminlog::write(db_, adminlog::kDeleteLoan, clock_.now(), state_.currentAdmin,
                                adminlog::deleteLoanDetails(readerNo, loan->value(1).toString(), loan->value(3).toString()));
                // An open record is deleted only while it is still 否. If it was returned since the
                // read, no row changes, executeExpecting throws, and the whole unit, counts
                // included, runs again on the record as it now is.
                if (open)
                    db_.executeExpecting(1, gone, QStringLiteral("delete from 借出记录 where id = ? and 已还 = ?"),
                                         {id, QStringLiteral("否")});
                else
                    db_.executeExpecting(1, gone, QStringLiteral("delete from 借出记录 where id = ?"), {id});
                return {true, QStringLiteral("ok！")};
            });
        } catch (const ChangeRefused& e) {
            // Attempts 0, 1 and 2 run; after the third refusal the message is returned instead of
            // retrying.
            if (attempt >= 2)
                return {false, e.message()};
        }
    }
}

} // namespace shelvar
