#pragma once

#include "db/Money.h"

#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// What a loan costs when it comes back on a given day.
struct LoanFigures {
    int daysKept = 1;    // whole days between lending and today, at least 1
    Money rentDue;       // daysKept times the rent per day
    int overdueDays = 0; // today minus the due date, rounded; 0 or less when not overdue
    Money fine;          // overdueDays times the daily fine when overdue, else 0

    // The figures themselves, without the database: lent and due as stored
    // (a missing date counts as today).
    static LoanFigures of(const QDateTime& lent, const QDateTime& due, Money rentPerDay, Money finePerDay,
                          const QDate& today);
};

// The search box that receives the focus when the return window opens.
enum class ReturnFocus { None, ItemNo, Barcode, ReaderNo };

// Taking items back: the search for open loans, the figures of a loan and the
// return itself, which changes the loan, the item's copies and the reader's
// counter and balance in one unit of work.
class ReturnDesk {
public:
    ReturnDesk(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    // The open loans of an item number, a barcode and a reader number; every
    // box that holds more than blanks narrows the search (surrounding blanks
    // dropped, quotes kept as typed). Nothing when all three are blank.
    struct Search {
        QString sql;
        QVariantList params;
    };
    // The list's columns in the order shown (the first nine), then those the
    // current loan's panel and figures read.
    static QStringList openLoanColumns();
    static constexpr int kShownColumns = 9;
    static std::optional<Search> openLoans(const QString& itemNo, const QString& barcode, const QString& readerNo);
    static QString noCriteriaMessage() { return QStringLiteral("请输入搜索条件!"); }

    // The reader number of a card number, or nothing.
    std::optional<QString> readerOfCard(const QString& card) const;
    static QString unknownCardMessage() { return QStringLiteral("找不到该卡号的资料!"); }

    // The figures of a loan row (借阅日期, 应还日期, 租金) today.
    LoanFigures figures(const QSqlRecord& loan) const;
    // The overdue message shown after a search, when fines are charged and due.
    std::optional<QString> fineNotice(const LoanFigures& figures) const;
    // The shelf of the loan's item (its 存放位置), empty when the item is gone.
    QString shelfOf(const QSqlRecord& loan) const;
    // Which search box the settings give the focus to.
    ReturnFocus focusField() const;

    // What the operator leaves in the window's boxes for the return.
    struct Entry {
        QString daysKept;     // 实际租期
        QString rent;         // 实际租金, read only when rent is charged
        QString condition = QStringLiteral("完好"); // 物品状况
        QString compensation; // 赔偿金额, empty for none
        QString remark;       // 归还备注
    };
    struct Outcome {
        bool returned = false;
        QString message;              // "归还完毕!" or why nothing was returned
        QStringList notes;            // counters the return could not change, a balance below zero
        std::optional<Money> balance; // the reader's balance afterwards, when the reader was found
        bool loanGone = false;        // refused because the loan is returned or deleted already
    };
    // Returns one loan: the loan row, the item's 数量 (unless lost), the
    // reader's 未还数量 (never below 0) and 卡内金额 (debited by the rent and the
    // fine when those are charged), all or nothing. A loan returned meanwhile
    // elsewhere is not returned again. A missing item or reader row does not
    // stop the return; it is named in the notes.
    Outcome giveBack(qint64 loanId, const Entry& entry);

    static QString doneMessage() { return QStringLiteral("归还完毕!"); }
    static QString alreadyReturnedMessage()
    {
        return QStringLiteral("这条借阅记录已经归还了(可能刚在别的工作站归还),没有再次归还。");
    }
    static constexpr int kMostDaysKept = 36500;

private:
    // The item table a loan names, or nothing when it names neither.
    static std::optional<QString> itemTable(const QString& kind);
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
