/*
 * Money operations on readers. findReader returns the stored row. topUp checks the amount text and
 * then, in one transaction, locks the reader row, checks that the new balance stays in range, adds
 * the amount to the stored balance and writes a 收入 ledger row. charge writes only a ledger row,
 * with no reader. Refusals from topUp come back as a TopUp with done false, while a DbError is
 * passed on to the caller.
 */
#include "readers/ReaderAccount.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"
#include "readers/ReaderRecord.h"

namespace shelvar {

std::optional<QSqlRecord> ReaderAccount::findReader(const QString& readerNo) const
{
    return readerRow(db_, readerNo);
}

ReaderAccount::TopUp ReaderAccount::topUp(const QString& readerNo, const QString& amountText, bool refund,
                                          const QString& remark)
{
    // The amount box takes digits and a point only; a sign typed some other
    // way must not turn a refund into a top-up.
    if (Money::pastLimit(amountText))
        return {false, MoneyOutOfRange::message()};
    // Unreadable text gives no value and is treated as 0, which the zero check below refuses.
    const auto typed = Money::parse(amountText);
    if (typed && *typed < Money{})
        return {false, QStringLiteral("金额不能是负数，退款请勾选“退款(充入负值)”。")};
    // The sign comes only from the flag: text "25" with refund set becomes -25.
    const Money amount = refund ? -typed.value_or(Money{}) : typed.value_or(Money{});
    if (amount.isZero())
        return {false, QStringLiteral("不能充0元!")};
    const QString notFound = QStringLiteral("没有找到对应的记录!");
    try {
        db_.transact([&] {
            // The dialect's row lock is appended, so the balance cannot change between this read
            // and the update below.
            const auto reader = db_.first(QStringLiteral("select 读者姓名, 卡内金额 from 读者库 where 读者编号 = ?")
                                              + db_.dialect().forUpdate(),
                                          {readerNo});
            if (!reader)
                throw ChangeRefused(notFound);
            (void)(Money::fromVariant(reader->value(1)) + amount); // a balance past the limit is refused
            // A relative update: a return posted meanwhile at another desk is not lost.
            db_.executeExpecting(1, notFound,
                                 QStringLiteral("update 读者库 set 卡内金额 = %1 where 读者编号 = ?")
                                     .arg(db_.dialect().roundMoney(QStringLiteral("coalesce(卡内金额, 0) + ?"))),
                                 {QVariant::fromValue(amount), readerNo});
            // The ledger row copies the reader's name as read inside the same transaction.
            db_.execute(QStringLiteral("insert into 收入(项目, 时间, 读者编号, 读者姓名, 金额, 管理员, 备注) values (?, ?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("充值"), clock_.now(), readerNo, reader->value(0),
                         QVariant::fromValue(amount), state_.currentAdmin, remark});
        });
    } catch (const ChangeRefused& e) {
        // Returning here, after the transaction was left by an exception, books nothing.
        return {false, e.message()};
    } catch (const MoneyOutOfRange&) {
        return {false, MoneyOutOfRange::message()};
    }
    return {true, QStringLiteral("充值成功!")};
}

void ReaderAccount::charge(const QString& item, const QString& amountText, const QString& remark)
{
    if (Money::pastLimit(amountText))
        throw MoneyOutOfRange();
    // An empty or unreadable amount books 0.
    const Money amount = Money::parse(amountText).value_or(Money{});
    db_.execute(QStringLiteral("insert into 收入(项目, 时间, 金额, 管理员, 备注) values (?, ?, ?, ?, ?)"),
                {item, clock_.now(), QVariant::fromValue(amount), state_.currentAdmin, remark});
}

} // namespace shelvar
