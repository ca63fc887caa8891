#pragma once

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <optional>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// Card balance, cash charges and the income ledger.
class ReaderAccount {
public:
    ReaderAccount(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    std::optional<QSqlRecord> findReader(const QString& readerNo) const;

    struct TopUp {
        bool done = false;
        QString message; // "不能充0元!", "没有找到对应的记录!", a refusal of the amount, or "充值成功!"
    };
    // Reads the reader, adds the amount (or takes it off as a refund) and
    // books it, in one unit: a reader deleted or renumbered meanwhile gets
    // "没有找到对应的记录!" and nothing is booked. The amount text is a
    // positive number; the refund box gives the sign.
    TopUp topUp(const QString& readerNo, const QString& amountText, bool refund, const QString& remark);
    // Books a cash charge not tied to a reader; an empty or unreadable amount
    // books 0. Throws MoneyOutOfRange for an amount past the limit.
    void charge(const QString& item, const QString& amountText, const QString& remark);

    // The ledger between two dates: the to date counts from its midnight.
    static QString incomeSql() { return QStringLiteral("select * from 收入 where 时间 >= ? and 时间 <= ?"); }
    static QVariantList incomeParams(const QDate& from, const QDate& to) { return {from, to}; }

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
