#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace shelvar {

class Clock;
class Db;

// Reservations: the 读者编号 of the reserving reader in an item's 预定状况
// and the moment it lapses in 预定到期时间.
class Reservations {
public:
    Reservations(Db& db, const Clock& clock) : db_(db), clock_(clock) {}

    // The books that carry a reservation (periodicals are not listed).
    static QString listSql()
    {
        return QStringLiteral("select 编号, 名称, 条形码, 预定状况, 预定到期时间 from 图书 where 预定状况 is not null");
    }
    // Clears every reservation of the books; periodicals keep theirs.
    void cancelAll();
    // Clears the reservations that lapsed before now, of books and periodicals
    // alike; returns how many items were freed. Lending runs it before it
    // looks an item up.
    int expire();
    // The same for one item table (图书 or 期刊), at the given moment.
    static int expireIn(Db& db, const QString& table, const QDateTime& now);
    // Reserves a book for a reader until the end of the given day: both must
    // exist, and a live reservation of another reader is not taken over.
    // Returns the refusal, or nothing when done.
    std::optional<QString> reserve(const QString& itemNo, const QString& readerNo, const QDate& until);

    static QString doneMessage() { return QStringLiteral("预定完毕!"); }

private:
    Db& db_;
    const Clock& clock_;
};

} // namespace shelvar
