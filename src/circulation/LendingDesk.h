#pragma once

#include "db/Money.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// The reader the lending window has loaded, with the values of its category
// copied as the window shows them.
struct LoanReader {
    QSqlRecord row;        // the 读者库 row, every column but the photograph
    QString number;        // 读者编号
    QString name;          // 读者姓名
    int unreturned = 0;    // 未还数量
    QString limitText;     // 读者类别.借阅数量限制
    QString daysText;      // 读者类别.借阅天数
    QString rentText;      // 读者类别.租金 as money text
};

// One item waiting in the pending list, as its seven columns show it.
struct PendingItem {
    QString number;   // 编号
    QString barcode;  // 条形码
    QString title;    // 名称
    QString kind;     // the item table: "图书" or "期刊"
    QString days;     // the reader category's 借阅天数
    QString rent;     // rent per day
    QString level;    // 物品级别
};

// An item that was lent: what the receipt prints.
struct LentItem {
    QString number;
    QString title;
};

// The lending rules: finding the reader, admitting items into the pending
// list and lending them, each item in its own unit of work.
class LendingDesk {
public:
    LendingDesk(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    static const QString kKindBooks;        // "图书"
    static const QString kKindPeriodicals;  // "期刊"
    static const QString kByNumber;         // "编号"
    static const QString kByBarcode;        // "条形码"
    static const QString kNoReaderLoaded;   // "请输入读者编号后按回车!"
    static const QString kNoCopyLeft;       // "数量不足."

    struct ReaderLookup {
        std::optional<LoanReader> reader;
        QString message; // the refusal; empty when a reader was found
        bool keepText = false; // a number nobody has: the box keeps it, selected
    };
    // The reader whose number is the trimmed text, else the one whose card
    // number it is; refused when suspended, expired (with the validity rule
    // on) or of an unknown category.
    ReaderLookup findReader(const QString& typed) const;

    struct ItemMatches {
        QList<QSqlRecord> rows;
        QString message; // "没有找到该…的数据,请重新输入." when none
    };
    // The items of kind whose column (编号 or 条形码) holds the text exactly
    // as typed, after clearing reservations that have run out (with the
    // reservation rule on), each with its level's 租金 and 可借数量 as 级别租金
    // and 级别可借数量. Several rows are copies sharing a barcode.
    ItemMatches findItems(const QString& kind, const QString& column, const QString& typed) const;

    struct Admission {
        std::optional<PendingItem> item; // the row to append; none when refused or already pending
        QString refusal;                 // why the item cannot be lent
        QString warning;                 // the allowance warning; the row is still added
    };
    // Whether the item row (as findItems read it, with its level's rent and
    // limit) may join the pending list of this reader.
    Admission admit(const LoanReader& reader, const QSqlRecord& item, const QString& kind,
                    const QList<PendingItem>& pending) const;

    struct LendOutcome {
        QList<LentItem> lent;
        QStringList refusals; // one line per item not lent, with its number
    };
    // Lends every pending item to the reader, each in its own unit of work:
    // the item loses a copy (only while one is left) and gains a loan count,
    // its reservation is cleared, the reader's counters rise and the loan row
    // is written. An item that cannot be lent any more is reported and the
    // others still go through.
    LendOutcome lend(const LoanReader& reader, const QList<PendingItem>& pending) const;

    // The item search column the window starts with, from the settings row.
    QString startingSearchColumn() const;

    // The reader's open loans (the unreturned-loans viewer).
    static QString openLoansSql();
    // The pickers' lists: the first 200 rows, or the rows whose name or
    // pinyin initials contain the text, or whose number contains it.
    struct Listing {
        QString sql;
        QVariantList params;
    };
    enum class PickBy { First200, NameOrPy, Number };
    Listing readerPicker(PickBy by, const QString& text = {}) const;
    Listing itemPicker(const QString& kind, PickBy by, const QString& text = {}) const;
    static QString readerColumns();

private:
    static QString checkedKind(const QString& kind);
    // Clears the reservations that have run out, given the earliest expiry of
    // each item table; true when it cleared any.
    bool expireReservations(const QSqlRecord& earliest) const;
    Listing picker(const QString& select, const QString& name, const QString& number, PickBy by,
                   const QString& typed) const;
    LentItem lendOne(const LoanReader& reader, const PendingItem& item, const QDate& today) const;

    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
