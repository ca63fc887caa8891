/*
 * Finds a reader's open loan of an item and moves its due date. find returns the open loan with
 * the lowest id, together with its due date. renew changes that loan only while it is still open,
 * and reports a refusal as text instead of throwing.
 */
#include "circulation/Renewal.h"

#include "db/Db.h"

namespace shelvar {

std::optional<Renewal::Loan> Renewal::find(const QString& readerNo, const QString& itemNo) const
{
    const auto row = db_.first(QStringLiteral("select id, 应还日期 from 借出记录 where 读者编号 = ? and 编号 = ? and 已还 = ? "
                                              "order by id limit 1"),
                               {readerNo, itemNo, QStringLiteral("否")});
    if (!row)
        return std::nullopt;
    return Loan{row->value(0).toLongLong(), Db::toDate(row->value(1))};
}

std::optional<QString> Renewal::renew(qint64 loanId, const QDate& due)
{
    try {
        // Only a loan still on loan moves: one returned meanwhile elsewhere stays as it was.
        db_.transact([&] {
            // Exactly one row must change. Zero rows, when the loan was returned, throw with
            // goneMessage, and the catch below returns that text.
            db_.executeExpecting(1, goneMessage(),
                                 QStringLiteral("update 借出记录 set 应还日期 = ? where id = ? and 已还 = ?"),
                                 {due, loanId, QStringLiteral("否")});
        });
    } catch (const ChangeRefused& e) {
        return e.message();
    }
    // No text means the due date was moved.
    return std::nullopt;
}

} // namespace shelvar
