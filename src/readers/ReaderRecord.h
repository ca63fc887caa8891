#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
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

// Suspending and reactivating a reader, with its log record. Throws
// ChangeRefused when the reader is no longer there; then nothing is logged.
void changeReaderState(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                       const QString& readerName, const QString& newState, const QString& reason);

} // namespace shelvar
