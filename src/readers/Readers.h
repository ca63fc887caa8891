#pragma once

#include "db/Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <optional>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// A reader as the registration window collects it.
struct ReaderEntry {
    QString number;     // 读者编号
    QString cardId;     // CardId
    QString name;       // 读者姓名
    QString sex;        // 性别
    QString category;   // 类别
    QString unit;       // 单位部门
    QString paper;      // 有效证件
    QString paperNo;    // 证件号码
    QString phone;      // 联系电话
    QDate validUntil;   // 有效期
    QString className;  // 班级
    QString faculty;    // 院系
    QString address;    // 住址
    QString remark;     // 备注
    QByteArray photo;   // pic, BMP bytes; empty for none
};

// A stored reader row as the form shows it.
ReaderEntry readerEntryOf(const QSqlRecord& row);
// The stored row of one reader, every column, or nothing.
std::optional<QSqlRecord> readerRow(const Db& db, const QString& readerNo);
// Stores the editor's changes to the reader that was numbered originalNo:
// only the columns whose value differs from what the editor loaded (before),
// so that untouched fields are never rewritten, with fresh pinyin initials
// when the name changed. Throws ChangeRefused when the reader is no longer
// there (deleted or renumbered at another desk), DbError when the database
// refuses the row (a number another reader already has).
void updateReader(Db& db, const QString& originalNo, const ReaderEntry& before, const QDateTime& registeredBefore,
                  const ReaderEntry& after, const QDateTime& registeredAfter);

// The registration form's starting values.
ReaderEntry initialReaderEntry(const Clock& clock);

// A photograph chosen by the operator: refused over 2 MB or past
// kMaxPhotoPixels, otherwise any picture Qt reads, scaled down to fit a card
// photograph (kPhotoSize) and converted to BMP bytes in memory.
struct Photo {
    QByteArray bmp;
    QString refusal; // the message when the file is not taken
};
inline constexpr int kPhotoWidth = 480;
inline constexpr int kPhotoHeight = 640;
// A small file may hold a picture of enormous size; decoding is bounded.
inline constexpr qint64 kMaxPhotoPixels = 50'000'000;
Photo loadReaderPhoto(const QString& path);

// Registers readers: the reader row and, when the library charges one, the
// card fee in the income ledger, in one transaction.
class ReaderRegistration {
public:
    ReaderRegistration(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}
    // Returns the message to show: "字体加重的项目必须填写!" or "保存完毕".
    // Throws DbError when the database refuses the row (a duplicate number);
    // then nothing at all is written.
    QString registerReader(const ReaderEntry& entry);

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

// The reader list's search: a statement with bound values, or the message
// that refuses the conditions.
struct ReaderQuery {
    QString sql;
    QVariantList params;
    QString refusal;
    bool clearValueBox = false; // after a card-number search
};

class ReaderSearch {
public:
    explicit ReaderSearch(const Db& db) : db_(db) {}
    // The reader list's columns: every one but the photograph, which the
    // list reads for one reader at a time, and TmpA, stored after it (the
    // engine would walk every photograph to reach it).
    static QString listColumns();
    static QString allReadersSql();
    // One reader's photograph: one "?" for the reader number.
    static QString photoSql() { return QStringLiteral("select pic from 读者库 where 读者编号 = ?"); }
    static QString tmpASql() { return QStringLiteral("select TmpA from 读者库 where 读者编号 = ?"); }
    QByteArray photo(const QString& readerNo) const;
    // Deletes the reader; throws DbError when refused.
    void deleteReader(const QString& readerNo) const;
    // The text printed on the back of every reader card, as the settings hold it now.
    QString cardBackText() const;
    // field: the drop-down text (a column name, or 读者卡号 for CardId);
    // value trimmed by the caller; dates only when the date range is ticked.
    ReaderQuery build(const QString& field, const QString& value, bool exact,
                      std::optional<std::pair<QDate, QDate>> registered) const;

private:
    const Db& db_;
};

// Suspending and reactivating a reader, with its log record. Throws
// ChangeRefused when the reader is no longer there; then nothing is logged.
void changeReaderState(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                       const QString& readerName, const QString& newState, const QString& reason);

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
