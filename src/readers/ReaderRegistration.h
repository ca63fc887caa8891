#pragma once

#include "readers/ReaderRecord.h"

#include <QString>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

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

} // namespace shelvar
