/*
 * Takes items back: it builds the open-loan search from up to three boxes, computes a loan's kept
 * days, rent and overdue fine from its stored dates and the clock's today, and looks up the shelf,
 * a card's reader and the focus setting. giveBack first validates the operator's entries, then in
 * one transaction rereads the loan, adds a copy back to its item table unless lost, decrements the
 * reader's counter and debits the balance, and marks the loan returned only if it is still open.
 * Flags in the login state decide whether rent and fines are charged and stored.
 */
#include "circulation/ReturnDesk.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"

#include <cmath>
#include <cstdlib>

namespace shelvar {

namespace {

// Days from a stored moment to the start of today, with the time of day as a
// fraction; counted on the calendar, so a change of clocks changes nothing.
double daysUntil(const QDateTime& moment, const QDate& today)
{
    // An invalid moment counts as zero days, the same as the start of today.
    if (!moment.isValid())
        return 0;
    // A moment three calendar days before today at 18:00 gives 3 - 0.75 = 2.25; a moment later
    // today gives a small negative value.
    return double(moment.date().daysTo(today)) - moment.time().msecsSinceStartOfDay() / 86'400'000.0;
}

const QString kReturned = QStringLiteral("是");
const QString kOnLoan = QStringLiteral("否");
const QString kLost = QStringLiteral("丢失");

} // namespace

LoanFigures LoanFigures::of(const QDateTime& lent, const QDateTime& due, Money rentPerDay, Money finePerDay,
                            const QDate& today)
{
    LoanFigures f;
    // The magnitude is truncated, so 2.25 gives 2, while a lending earlier today (a value between
    // 0 and -1) or an invalid date gives 0, which becomes 1.
    f.daysKept = int(std::trunc(std::fabs(daysUntil(lent, today))));
    if (f.daysKept == 0)
        f.daysKept = 1;
    f.rentDue = rentPerDay * f.daysKept;
    // Rounded to nearest: a due moment at 18:00 two days ago gives 2 - 0.75 = 1.25, so 1 day; due
    // at midnight today gives 0 and no fine.
    f.overdueDays = due.isValid() ? int(std::lround(daysUntil(due, today))) : 0;
    // Zero or negative overdue days give a zero fine rather than a credit.
    f.fine = f.overdueDays > 0 ? finePerDay * f.overdueDays : Money{};
    return f;
}

QStringList ReturnDesk::openLoanColumns()
{
    return {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("条形码"), QStringLiteral("读者编号"),
            QStringLiteral("读者姓名"), QStringLiteral("借阅日期"), QStringLiteral("借阅经手人"), QStringLiteral("类别"),
            QStringLiteral("应还日期"), QStringLiteral("id"), QStringLiteral("租金"), QStringLiteral("物品状况"),
            QStringLiteral("赔偿金额"), QStringLiteral("归还备注")};
}

std::optional<ReturnDesk::Search> ReturnDesk::openLoans(const QString& itemNo, const QString& barcode,
                                                        const QString& readerNo)
{
    // The open-loan flag is bound as a parameter like the typed values.
    Search s{QStringLiteral("select ") + openLoanColumns().join(QStringLiteral(", ")) + QStringLiteral(" from 借出记录 where 已还 = ?"),
             {kOnLoan}};
    bool any = false;
    // Only column names from this fixed list enter the SQL text; the typed values go in as bound
    // parameters.
    const std::pair<const char*, QString> boxes[] = {{"编号", itemNo}, {"条形码", barcode}, {"读者编号", readerNo}};
    for (const auto& [column, text] : boxes) {
        const QString value = text.trimmed();
        if (value.isEmpty())
            continue;
        s.sql += QStringLiteral(" and %1 = ?").arg(QString::fromUtf8(column));
        s.params << value;
        any = true;
    }
    // With every box blank the query would list all open loans, so nothing is returned instead.
    if (!any)
        return std::nullopt;
    return s;
}

std::optional<QString> ReturnDesk::readerOfCard(const QString& card) const
{
    const auto row = db_.first(QStringLiteral("select 读者编号 from 读者库 where CardId = ?"), {card});
    if (!row)
        return std::nullopt;
    return row->value(0).toString();
}

LoanFigures ReturnDesk::figures(const QSqlRecord& loan) const
{
    return LoanFigures::of(Db::toDateTime(loan.value(QStringLiteral("借阅日期"))),
                           Db::toDateTime(loan.value(QStringLiteral("应还日期"))),
                           Money::fromVariant(loan.value(QStringLiteral("租金"))), state_.超期每日罚金, clock_.today());
}

std::optional<QString> ReturnDesk::fineNotice(const LoanFigures& figures) const
{
    // No notice when fines are switched off or the fine is zero, even for an overdue loan.
    if (!state_.启用超期罚金 || figures.fine.isZero())
        return std::nullopt;
    return QStringLiteral("超期罚金是:") + figures.fine.toString() + QStringLiteral(" 元.");
}

std::optional<QString> ReturnDesk::itemTable(const QString& kind)
{
    // The loan names its item table; only the two item tables may become part of a statement.
    for (const char* table : {"图书", "期刊"})
        if (kind.trimmed() == QString::fromUtf8(table))
            return QString::fromUtf8(table);
    return std::nullopt;
}

QString ReturnDesk::shelfOf(const QSqlRecord& loan) const
{
    // A 类别 naming neither item table gives an empty shelf without querying.
    const auto table = itemTable(loan.value(QStringLiteral("类别")).toString());
    if (!table)
        return {};
    return db_.scalar(QStringLiteral("select 存放位置 from %1 where 编号 = ?").arg(*table),
                      {loan.value(QStringLiteral("编号"))})
        .toString();
}

ReturnFocus ReturnDesk::focusField() const
{
    // Only the first row of 系统设置 is read; with no row, no box gets the focus.
    const auto row = db_.first(QStringLiteral("select 归还焦点图书编号, 归还焦点条形码, 归还焦点读者编号 from 系统设置 limit 1"));
    ReturnFocus focus = ReturnFocus::None;
    if (!row)
        return focus;
    // The last one set wins.
    if (row->value(0).toBool())
        focus = ReturnFocus::ItemNo;
    if (row->value(1).toBool())
        focus = ReturnFocus::Barcode;
    if (row->value(2).toBool())
        focus = ReturnFocus::ReaderNo;
    return focus;
}

ReturnDesk::Outcome ReturnDesk::giveBack(qint64 loanId, const Entry& entry)
{
    bool daysOk = false;
    const int daysKept = entry.daysKept.trimmed().toInt(&daysOk);
    // Non-numeric text, zero, negatives and anything above kMostDaysKept are refused before the
    // database is touched.
    if (!daysOk || daysKept < 1 || daysKept > kMostDaysKept)
        return {false, QStringLiteral("实际租期必须是 1 到 %1 之间的整数天数!").arg(kMostDaysKept), {}, {}};
    Money rent;
    if (state_.启用租金功能) {
        const auto typed = Money::parse(entry.rent);
        // When rent is not charged, rent stays Money{}, the zero used elsewhere, and adds nothing
        // to the debit.
        if (!typed || *typed < Money{})
            return {false, QStringLiteral("实际租金必须是不小于 0 的金额(例如 3 或 0.5)!"), {}, {}};
        rent = *typed;
    }
    QVariant compensation; // none typed: nothing recorded
    if (!entry.compensation.trimmed().isEmpty()) {
        const auto typed = Money::parse(entry.compensation);
        if (!typed || *typed < Money{})
            return {false, QStringLiteral("赔偿金额必须是不小于 0 的金额(例如 3 或 0.5)!"), {}, {}};
        compensation = QVariant::fromValue(*typed);
    }
    const QString condition = entry.condition.trimmed();
    // Only these three words are accepted, compared after trimming.
    if (condition != QStringLiteral("完好") && condition != QStringLiteral("破损") && condition != kLost)
        return {false, QStringLiteral("物品状况只能是 完好、破损 或 丢失!"), {}, {}};

    Outcome out;
    try {
        db_.transact([&] {
            // The outcome is reset at the top of the transaction body, so a repeated run of it
            // keeps no notes or balance from an earlier attempt.
            out.notes.clear();
            out.balance.reset();
            const auto loan = db_.first(
                QStringLiteral("select 编号, 类别, 读者编号, 借阅日期, 应还日期, 租金, 已还 from 借出记录 where id = ?"),
                {loanId});
            if (!loan)
                throw ChangeRefused(QStringLiteral("找不到这条借阅记录(可能刚被删除),没有归还。"));
            // A loan already marked as anything but 否 is refused as returned.
            if (loan->value(QStringLiteral("已还")).toString() != kOnLoan)
                throw ChangeRefused(alreadyReturnedMessage());
            // The fine is worked out from the reread row and today, and only when fines are
            // enabled.
            const Money fine = state_.启用超期罚金 ? figures(*loan).fine : Money{};
            const QString itemNo = loan->value(QStringLiteral("编号")).toString();
            const QString readerNo = loan->value(QStringLiteral("读者编号")).toString();
            const QString kind = loan->value(QStringLiteral("类别")).toString();

            // Rows are taken in one order by every unit (item, reader, loan).
            if (condition != kLost) {
                // A lost item is not counted back on the shelf. Otherwise an unknown 类别 or a
                // missing item row leaves changed at 0, which adds a note but does not stop the
                // return.
                const auto table = itemTable(kind);
                const int changed = table ? db_.execute(QStringLiteral("update %1 set 数量 = coalesce(数量, 0) + 1 "
                                                                       "where 编号 = ?")
                                                            .arg(*table),
                                                        {itemNo})
                                          : 0;
                if (changed != 1)
                    out.notes << QStringLiteral("%1 %2 的资料已不存在,数量没有加回。").arg(kind, itemNo);
            }

            const auto reader = db_.first(
                QStringLiteral("select 卡内金额 from 读者库 where 读者编号 = ?") + db_.dialect().forUpdate(), {readerNo});
            if (!reader) {
                out.notes << QStringLiteral("读者 %1 的资料已不存在,未还数量和卡内金额没有改动。").arg(readerNo);
            } else {
                const Money debit = rent + fine;
                out.balance = Money::fromVariant(reader->value(0)) - debit; // past the limit: refused whole
                // The counter is decremented but floored at 0, and the stored balance is
                // recomputed in SQL with the dialect's money rounding, the debit bound as a
                // parameter; out.balance is the same figure computed in memory for the notes and
                // the caller.
                db_.execute(QStringLiteral("update 读者库 set 未还数量 = case when coalesce(未还数量, 0) > 0 "
                                           "then 未还数量 - 1 else 0 end, 卡内金额 = %1 where 读者编号 = ?")
                                .arg(db_.dialect().roundMoney(QStringLiteral("coalesce(卡内金额, 0) - ?"))),
                            {QVariant::fromValue(debit), readerNo});
                // A negative balance is only noted; the return still goes ahead.
                if (*out.balance < Money{})
                    out.notes << QStringLiteral("读者 %1 的卡内金额现在是 %2 元,已经不足。")
                                     .arg(readerNo, out.balance->toString());
            }

            QString sql = QStringLiteral("update 借出记录 set 已还 = ?, 归还日期 = ?, 归还经手人 = ?, 实际租期 = ?, "
                                         "物品状况 = ?, 赔偿金额 = ?, 归还备注 = ?");
            // Values follow the placeholders above; a missing compensation is bound as a typed
            // null so 赔偿金额 is stored as null rather than zero.
            QVariantList params{kReturned, clock_.today(), state_.currentAdmin, daysKept, condition,
                                compensation.isValid() ? compensation : QVariant(QMetaType::fromType<double>()),
                                entry.remark};
            // The optional columns and their values are appended in the same order, so
            // placeholders and parameters stay aligned.
            if (state_.启用租金功能) {
                sql += QStringLiteral(", 实际租金 = ?");
                params << QVariant::fromValue(rent);
            }
            if (state_.启用超期罚金) {
                sql += QStringLiteral(", 罚金 = ?");
                params << QVariant::fromValue(fine);
            }
            sql += QStringLiteral(" where id = ? and 已还 = ?");
            // The loan id and the open flag come last, matching the where clause.
            params << loanId << kOnLoan;
            // Another workstation that returned the loan a moment ago leaves nothing to change.
            db_.executeExpecting(1, alreadyReturnedMessage(), sql, params);
        });
    } catch (const ChangeRefused& e) {
        // Every ChangeRefused caught here sets loanGone, the fifth field, and nothing is returned.
        return {false, e.message(), {}, {}, true};
    } catch (const MoneyOutOfRange&) {
        // An amount beyond Money's range raised during the transaction reports its own message,
        // and nothing is returned.
        return {false, MoneyOutOfRange::message(), {}, {}};
    }
    // Reached only after the transaction body finished without a refusal.
    out.returned = true;
    out.message = doneMessage();
    return out;
}

} // namespace shelvar
