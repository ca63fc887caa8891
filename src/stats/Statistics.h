#pragma once

// The read-only figures of the statistics windows: the inventory totals and
// range figures, the class statistic, the stock-in register, the operators'
// entry counts and the borrowing charts. Nothing here writes.

#include "db/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <stdexcept>

namespace shelvar {

class Db;

// An input the statistics refuse before running anything; the message is the operator's.
class StatisticsRefused : public std::runtime_error {
public:
    explicit StatisticsRefused(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// Whole-database figures, computed each by its own statement.
struct InventoryTotals {
    qint64 books = 0;
    qint64 periodicals = 0;
    qint64 readers = 0;
    qint64 openLoans = 0;
    qint64 allLoans = 0;
    qint64 booksInStock = 0;       // a sum over no rows counts 0
    qint64 periodicalsInStock = 0;
};

// Activity between two dates. Both ends are midnight and inclusive, so a
// value with a time of day on the end date falls outside.
struct InventoryRange {
    qint64 loans = 0;
    qint64 returns = 0;
    qint64 booksIn = 0;
    qint64 periodicalsIn = 0;
    qint64 readersIn = 0;
    Money rentIncome;
};

struct ChartBar {
    QString label;
    qint64 value = 0;
};

// One of the three borrowing charts: the table, its counter and its label.
struct BorrowChartKind {
    QString window;
    QString caption;
    QString table;
    QString valueColumn;
    QString labelColumn;
    QString keyColumn;

    static const BorrowChartKind& books();
    static const BorrowChartKind& periodicals();
    static const BorrowChartKind& readers();
};

namespace Statistics {

// The date range's two bound values: midnight of each date.
QVariantList rangeParams(const QDate& from, const QDate& to);

InventoryTotals totals(const Db& db);
InventoryRange range(const Db& db, const QDate& from, const QDate& to);

// The item table an operator named ("图书" or "期刊", blanks around it
// ignored); any other text is refused with a message naming the two.
QString itemTable(const QString& typed);
QString tableNotAllowedMessage(const QString& typed);

// Quantity and value (数量 × 价格) per 分类 of the item table.
QString classStatisticsSql(const QString& itemTable);
// The items taken into stock within the range (rangeParams).
QString stockInSql(const QString& itemTable);
// The end date before the start date.
QString reversedRangeMessage();
// The books each operator entered within the range (rangeParams).
QString operatorEntrySql();
// That statement with its dates written in, as the operator is shown it.
QString operatorEntryText(const Db& db, const QDate& from, const QDate& to);

// Bars of a borrowing chart, highest first: the 12 highest rows on the
// embedded database, the top 12 percent of all rows (at least one when the
// table has rows) on the server.
QList<ChartBar> chartBars(const Db& db, const BorrowChartKind& kind);

} // namespace Statistics

} // namespace shelvar
