/*
 * Reads and writes the 管理员 table for the administrator dialog and for changing a password.
 * permissions lists the flag columns that have a check box, with their captions; load, add and
 * update map between those columns and an AdminAccount's rights. add and update check the name
 * inside a transaction, and if the database still refuses, they check again so that a duplicate
 * made from another workstation comes back as a refusal. changePassword overwrites only the
 * password it has just verified.
 */
#include "admin/Administrators.h"

#include "db/Db.h"
#include "db/Password.h"

namespace shelvar {

namespace {

// Every flag column of 管理员 that a new administrator gets stored as false,
// the ones without a check box included.
const char* const kAllFlags[] = {"qxadmin", "qxdel",   "qxbk",     "qxrd",     "qxqk",      "qxwp",
                                 "qxbkxg",  "qxrdxg",  "qxqkxg",   "qxDjXg",   "qxwpxg",    "qxborrow",
                                 "qxReturn", "qxSysSet", "qxAddData", "qxModifyStock"};

// add and update trim the name first, so a name of only spaces also gets this refusal.
const QString kNameRequired = QStringLiteral("用户名必须填写！");

} // namespace

const QList<Permission>& Administrators::permissions()
{
    // The list is built once and shared. Its order sets the order of the check boxes in the
    // dialog.
    static const QList<Permission> list{
        {"qxborrow", "借阅"},         {"qxReturn", "归还"},         {"qxRd", "读者资料管理"},
        {"qxQk", "期刊资料管理"},     {"qxBk", "图书资料管理"},     {"qxDel", "删除数据功能"},
        {"qxBkXg", "修改图书资料"},   {"qxRdXg", "修改读者资料"},   {"qxQkXg", "修改期刊资料"},
        {"qxAdmin", "管理员设置管理"}, {"qxSysSet", "系统设置"},     {"qxAddData", "添加数据"},
        {"qxModifyStock", "修改库存"}};
    return list;
}

QStringList Administrators::names() const
{
    QStringList out;
    for (const QSqlRecord& r : db_.all(listSql()))
        out << r.value(0).toString();
    return out;
}

AdminAccount Administrators::load(const QString& name) const
{
    AdminAccount account;
    const auto row = db_.first(QStringLiteral("select * from 管理员 where AdminName = ?"), {name});
    // With no such row the account is returned as it was default-constructed.
    if (!row)
        return account;
    account.name = row->value(QStringLiteral("AdminName")).toString();
    for (const Permission& p : permissions()) {
        const QString column = QString::fromLatin1(p.column);
        account.setRight(column, row->value(column).toBool());
    }
    return account;
}

bool Administrators::exists(const QString& name) const
{
    return db_.first(QStringLiteral("select AdminName from 管理员 where AdminName = ?"), {name}).has_value();
}

QString Administrators::nameRefusal(const QString& name, const QString& exceptName) const
{
    if (name.isEmpty())
        return kNameRequired;
    // exceptName lets an update keep its own name: editing "a" and saving it as "a" passes, while
    // saving it as an existing "b" is refused.
    if (name != exceptName && exists(name))
        return QStringLiteral("用户名 \"%1\" 已经有了，请换一个用户名。").arg(name);
    return {};
}

AdminOutcome Administrators::add(const AdminAccount& account)
{
    // Login looks the name up trimmed, so it is stored trimmed.
    const QString name = account.name.trimmed();
    QStringList columns{QStringLiteral("AdminName"), QStringLiteral("pwd")};
    // A new administrator always starts with the hashed default password.
    QVariantList values{name, password::hash(QString::fromLatin1(password::kDefault))};
    for (const char* flag : kAllFlags) {
        columns << QString::fromLatin1(flag);
        values << account.right(flag);
    }
    // columns and values are filled in step, 2 fixed plus 16 flags, so the statement gets 18 names
    // and 18 placeholders in the same order.
    const QString sql = QStringLiteral("insert into 管理员(%1) values (%2)")
                            .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u','));
    try {
        return db_.transact([&]() -> AdminOutcome {
            if (const QString refusal = nameRefusal(name, {}); !refusal.isEmpty())
                return {false, refusal};
            db_.execute(sql, values);
            return {true, {}};
        });
    } catch (const DbError&) {
        // Another workstation added the same name between the check and the insert.
        if (const QString refusal = nameRefusal(name, {}); !refusal.isEmpty())
            return {false, refusal};
        throw;
    }
}

AdminOutcome Administrators::update(const QString& originalName, const AdminAccount& account)
{
    // The super administrator's name is forced, so whatever was typed for that row is never
    // stored.
    const QString name = originalName == kSuperAdmin ? kSuperAdmin : account.name.trimmed();
    QStringList assignments{QStringLiteral("AdminName = ?")};
    QVariantList values{name};
    for (const Permission& p : permissions()) {
        assignments << QString::fromLatin1(p.column) + QStringLiteral(" = ?");
        values << account.right(p.column);
    }
    // The original name is bound last, for the where clause, after AdminName and the 13 flag
    // values: 15 binds in all.
    values << originalName;
    const QString sql = QStringLiteral("update 管理员 set %1 where AdminName = ?").arg(assignments.join(QStringLiteral(", ")));
    try {
        return db_.transact([&]() -> AdminOutcome {
            if (const QString refusal = nameRefusal(name, originalName); !refusal.isEmpty())
                return {false, refusal};
            // If the row was deleted meanwhile, nothing matches and executeExpecting raises
            // ChangeRefused with this message.
            db_.executeExpecting(1, QStringLiteral("管理员 \"%1\" 已经被删除了。").arg(originalName), sql, values);
            return {true, {}};
        });
    } catch (const ChangeRefused& e) {
        return {false, e.message()};
    } catch (const DbError&) {
        if (const QString refusal = nameRefusal(name, originalName); !refusal.isEmpty())
            return {false, refusal};
        throw;
    }
}

AdminOutcome Administrators::remove(const QString& name)
{
    // The super administrator is protected here as well as in the dialog.
    if (name == kSuperAdmin)
        return {false, QStringLiteral("超级管理员 不能删除！")};
    db_.execute(QStringLiteral("delete from 管理员 where AdminName = ?"), {name});
    return {true, {}};
}

AdminOutcome Administrators::changePassword(const QString& name, const QString& oldPassword,
                                            const QString& newPassword, const QString& confirmation)
{
    const QString wrongOld = QStringLiteral("旧密码输入错误！");
    const auto row = db_.first(QStringLiteral("select pwd from 管理员 where AdminName = ?"), {name});
    // The stored value is kept exactly as read so it can be bound in the where clause of the
    // update.
    const QVariant stored = row ? row->value(0) : QVariant();
    // A row without any password matches no typed one, as at login.
    if (!row || stored.isNull() || !password::matches(stored.toString(), oldPassword))
        return {false, wrongOld};
    // The confirmation is compared only after the old password has been verified.
    if (newPassword != confirmation)
        return {false, QStringLiteral("两次输入的新密码不一致！")};
    try {
        // Only over the password that was checked: a change made meanwhile at
        // another workstation makes the old password wrong.
        db_.executeExpecting(1, wrongOld, QStringLiteral("update 管理员 set pwd = ? where AdminName = ? and pwd = ?"),
                             {password::hash(newPassword), name, stored});
    } catch (const ChangeRefused& e) {
        // If no row matched because the password changed meanwhile, the caller gets the
        // wrong-old-password message.
        return {false, e.message()};
    }
    return {true, QStringLiteral("修改成功！")};
}

} // namespace shelvar
