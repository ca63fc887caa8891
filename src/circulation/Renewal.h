#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace shelvar {

class Db;

// Moving the due date of one open loan.
class Renewal {
public:
    explicit Renewal(Db& db) : db_(db) {}

    struct Loan {
        qint64 id = 0;
        QDate due;
    };
    // The open loan of a reader number and an item number (编号 only), both as typed.
    std::optional<Loan> find(const QString& readerNo, const QString& itemNo) const;
    // Stores the new due date (any date, earlier ones too). Returns the
    // refusal when the loan was returned or deleted meanwhile.
    std::optional<QString> renew(qint64 loanId, const QDate& due);

    static QString notFoundMessage() { return QStringLiteral("没有找到该借阅记录,请检查您输入的信息是否正确!"); }
    static QString doneMessage() { return QStringLiteral("续借完毕!"); }
    static QString goneMessage() { return QStringLiteral("该借阅记录已经归还或删除了,没有续借。"); }

private:
    Db& db_;
};

} // namespace shelvar
