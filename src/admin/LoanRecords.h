#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// The conditions of the loan history search; empty texts and absent ranges
// take no part.
struct LoanConditions {
    QString 编号;
    QString 名称;
    QString 条形码;
    QString 读者编号;
    QString 读者姓名;
    std::optional<std::pair<QDate, QDate>> lent;     // 借阅日期 from, to (whole days)
    std::optional<std::pair<QDate, QDate>> returned; // 归还日期 from, to (whole days)
    std::optional<QString> 已还;                     // "是" or "否"
};

// A search: the statement with its values, or the message that refuses it.
struct LoanQuery {
    QString sql;
    QVariantList params;
    QString refusal;
};

// The loan history: every loan record, open or returned, searched by exact
// values and date ranges, and deleted one at a time by an administrator.
class LoanRecords {
public:
    LoanRecords(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    // Every column of 借出记录, in the order the search list shows them.
    static QString listSql();
    static LoanQuery build(const LoanConditions& conditions);

    struct Outcome {
        bool done = false;
        QString message;
    };
    // The confirmation asked before deleting the loan.
    static QString deleteQuestion(const QString& readerName, const QString& title, bool open);
    // Deletes one loan record and writes its administrator-log record in the
    // same unit. An open loan gives its copy back to the item's 数量 and
    // lowers the reader's 未还数量 as a return would.
    Outcome remove(qint64 id);

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
