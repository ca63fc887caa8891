/*
 * Keeps reservations on item rows: the reserving reader's number sits in 预定状况 and the moment it
 * lapses in 预定到期时间. reserve checks the typed input and the reader outside any transaction, then
 * locks the book row and takes it with one conditional update. expire clears lapsed reservations
 * in both item tables in a single transaction, reading the time once from the injected clock.
 * cancelAll touches only 图书.
 */
#include "circulation/Reservations.h"

#include "db/Clock.h"
#include "db/Db.h"

namespace shelvar {

void Reservations::cancelAll()
{
    // Both updates run in one transaction, so the two columns are cleared together or not at all.
    db_.transact([&] {
        db_.execute(QStringLiteral("update 图书 set 预定状况 = null where 预定状况 is not null"));
        db_.execute(QStringLiteral("update 图书 set 预定到期时间 = null where 预定到期时间 is not null"));
    });
}

int Reservations::expire()
{
    // The moment is read once, so both tables are compared against the same instant.
    const QDateTime now = clock_.now();
    return db_.transact([&] {
        int freed = 0;
        // freed adds up the rows changed in each table, as execute reports them.
        for (const char* table : {"图书", "期刊"})
            freed += expireIn(db_, QString::fromUtf8(table), now);
        return freed;
    });
}

int Reservations::expireIn(Db& db, const QString& table, const QDateTime& now)
{
    // A null 预定到期时间 never satisfies the comparison, so a reservation without a lapse moment is not
    // cleared here.
    return db.execute(QStringLiteral("update %1 set 预定状况 = null, 预定到期时间 = null where 预定到期时间 < ?").arg(table),
                      {now});
}

std::optional<QString> Reservations::reserve(const QString& itemNo, const QString& readerNo, const QDate& until)
{
    const QString item = itemNo.trimmed();
    const QString reader = readerNo.trimmed();
    if (item.isEmpty() || reader.isEmpty())
        return QStringLiteral("请输入读者编号和图书编号!");
    const QDateTime now = clock_.now();
    // Today itself is accepted and is held until 23:59:59; an invalid date or an earlier day is
    // refused.
    if (!until.isValid() || until < now.date())
        return QStringLiteral("预定到期日期不能早于今天!");
    if (!db_.first(QStringLiteral("select 读者编号 from 读者库 where 读者编号 = ?"), {reader}))
        return QStringLiteral("没有该编号的读者资料,请检查输入的是否正确!");
    // Held to the last second of the chosen day.
    const QDateTime lapses(until, QTime(23, 59, 59));
    try {
        db_.transact([&] {
            // The dialect's row-lock suffix is appended to the select.
            const auto book = db_.first(QStringLiteral("select 预定状况 from 图书 where 编号 = ?") + db_.dialect().forUpdate(),
                                        {item});
            if (!book)
                throw ChangeRefused(QStringLiteral("没有找到该图书的数据,请重新输入."));
            // A live reservation of another reader stays; a lapsed one may be taken over.
            const int changed = db_.execute(
                QStringLiteral("update 图书 set 预定状况 = ?, 预定到期时间 = ? where 编号 = ? and "
                               "(预定状况 is null or 预定状况 = ? or 预定到期时间 < ?)"),
                {reader, lapses, item, reader, now});
            // No row changed means another reader's live reservation; the message names the holder
            // read before the update.
            if (changed != 1)
                throw ChangeRefused(QStringLiteral("该图书已经被读者编号为: (%1) 的读者预定了.")
                                        .arg(book->value(0).toString()));
        });
    } catch (const ChangeRefused& e) {
        // A ChangeRefused thrown inside the transaction is returned here as the refusal text.
        return e.message();
    }
    return std::nullopt;
}

} // namespace shelvar
