#pragma once

#include <QString>
#include <QStringList>

namespace shelvar {

class Db;
struct LoginState;

// The rules of the login window, without the window: the shape check, the
// administrator list, the default-password pre-fill and the password check.
class Login {
public:
    Login(Db& db, LoginState& state) : db_(db), state_(state) {}

    struct Preparation {
        QStringList warnings;  // shown in order before the window is used
        QString firstName;     // goes into the name box
        QStringList names;     // the drop-down list, in the database's order
        QString passwordPrefill;  // "6039" while 超级管理员 still has the default password
        QString superAdminStored; // 超级管理员's stored password (hash), for checking that later
    };
    // What the window shows when it is first opened. Reads only. Checking the
    // default password costs an argon2id verification (tens of milliseconds);
    // without checkDefaultPassword it is left to defaultPasswordPrefill().
    Preparation prepare(bool checkDefaultPassword = true) const;
    // "6039" when the stored password is still the default one, else empty.
    // Touches no database, so it may run on another thread.
    static QString defaultPasswordPrefill(const QString& stored);

    struct Result {
        bool ok = false;
        QString message; // "密码不正确!" when refused
    };
    // Checks name and password exactly as typed; on success fills the library
    // settings, the permission flags and the current administrator of the
    // state. A password still stored as plain text is replaced by its hash.
    // Throws DbError when the settings or the administrator row cannot be read.
    Result logIn(const QString& name, const QString& password);

private:
    Db& db_;
    LoginState& state_;
};

} // namespace shelvar
