#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace shelvar {

class Db;

// One permission column of 管理员 and the caption of the check box that edits it.
struct Permission {
    const char* column; // as the administrators window binds it
    const char* caption;
};

// An administrator as the administrators window edits it: the name and the
// thirteen permissions that have a check box. Columns match without regard
// to case, as the database matches them.
struct AdminAccount {
    QString name;

    bool right(const QString& column) const { return rights_.value(column.toLower()); }
    bool right(const char* column) const { return right(QString::fromLatin1(column)); }
    void setRight(const QString& column, bool on) { rights_.insert(column.toLower(), on); }

private:
    QMap<QString, bool> rights_;
};

// What a change came to: done, or refused with the operator's message.
struct AdminOutcome {
    bool done = false;
    QString message;
};

// The operators who log in: adding, editing, deleting them and changing a
// password. Passwords are stored only as hashes.
class Administrators {
public:
    explicit Administrators(Db& db) : db_(db) {}

    static inline const QString kSuperAdmin = QStringLiteral("超级管理员");
    // The thirteen check boxes, in the window's order.
    static const QList<Permission>& permissions();

    static QString listSql() { return QStringLiteral("select AdminName from 管理员"); }
    QStringList names() const;
    // The account, or an empty name when there is no such administrator.
    AdminAccount load(const QString& name) const;

    // A new administrator with the default password "6039" and only the
    // rights ticked; every other flag is stored false.
    AdminOutcome add(const AdminAccount& account);
    // Saves the name and rights of the administrator called originalName.
    // The super administrator keeps its name.
    AdminOutcome update(const QString& originalName, const AdminAccount& account);
    AdminOutcome remove(const QString& name);
    // The logged-in administrator's own password.
    AdminOutcome changePassword(const QString& name, const QString& oldPassword, const QString& newPassword,
                                const QString& confirmation);

private:
    // A name the login can find again: trimmed, not empty, not taken by
    // another administrator. Empty when acceptable, else the refusal.
    QString nameRefusal(const QString& name, const QString& exceptName) const;
    bool exists(const QString& name) const;

    Db& db_;
};

} // namespace shelvar
