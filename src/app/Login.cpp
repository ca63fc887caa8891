/*
 * Implements the login rules against the 管理员 table. prepare only reads: it probes the table and
 * its qxDjXg column for warnings, collects the names, and can check the super administrator's
 * stored password against the default one. logIn reads the library settings, checks the typed
 * password, replaces a plain-text stored password by its hash, and copies the row's permission
 * flags and the trimmed name into the shared LoginState.
 */
#include "app/Login.h"

#include "config/LoginState.h"
#include "db/Db.h"
#include "db/Password.h"

namespace shelvar {

namespace {
const QString kSuperAdmin = QStringLiteral("超级管理员");
}

QString Login::defaultPasswordPrefill(const QString& stored)
{
    // An empty stored value skips the costly verification and gives an empty pre-fill.
    const QString standard = QString::fromLatin1(password::kDefault);
    return !stored.isEmpty() && password::matches(stored, standard) ? standard : QString();
}

Login::Preparation Login::prepare(bool checkDefaultPassword) const
{
    Preparation p;
    const QString listAdmins = QStringLiteral("select * from 管理员");
    try {
        // Only a failing query warns here; the next probe still runs, so both warnings can appear.
        db_.exec(listAdmins);
    } catch (const DbError&) {
        p.warnings << QStringLiteral("请使用对应的版本@!aaa");
    }
    try {
        // The column must be there; an empty table is no reason to warn.
        if (db_.exec(listAdmins).record().indexOf(QStringLiteral("qxDjXg")) < 0)
            throw DbError(QStringLiteral("qxDjXg"));
    } catch (const DbError&) {
        p.warnings << QStringLiteral("请使用对应的版本@!bbb");
    }
    try {
        // A failure here is swallowed, and p keeps whatever was filled before it.
        const auto rows = db_.all(listAdmins);
        for (const QSqlRecord& r : rows)
            p.names << r.value(QStringLiteral("adminname")).toString();
        if (!p.names.isEmpty())
            p.firstName = p.names.first();
        const auto super = db_.first(QStringLiteral("select pwd from 管理员 where AdminName = ?"), {kSuperAdmin});
        if (super)
            p.superAdminStored = super->value(0).toString();
        if (checkDefaultPassword)
            p.passwordPrefill = defaultPasswordPrefill(p.superAdminStored);
    } catch (const DbError&) {
        // The warnings above already said the table is not usable.
    }
    return p;
}

Login::Result Login::logIn(const QString& name, const QString& typedPassword)
{
    // A DbError from the settings reaches the caller before any password is checked.
    state_.readLibrarySettings(db_);
    const auto row = db_.first(QStringLiteral("select * from 管理员 where adminname = ?"), {name});
    const QVariant storedValue = row ? row->value(QStringLiteral("pwd")) : QVariant();
    const QString stored = storedValue.toString();
    // A row without any password matches no typed one, not even an empty one.
    if (!row || storedValue.isNull() || !password::matches(stored, typedPassword))
        return {false, QStringLiteral("密码不正确!")};
    // Only after a match: the stored plain text is replaced by the hash of the password that just
    // matched.
    if (!password::isHash(stored)) {
        db_.execute(QStringLiteral("update 管理员 set pwd = ? where adminname = ?"),
                    {password::hash(typedPassword), name});
    }
    const QSqlRecord& r = *row;
    // A missing column gives an invalid QVariant, which reads as false.
    auto flag = [&](const char* column) { return r.value(QString::fromLatin1(column)).toBool(); };
    state_.qxadmin = flag("qxadmin");
    state_.qxdel = flag("qxdel");
    state_.qxbk = flag("qxbk");
    state_.qxrd = flag("qxrd");
    state_.qxqk = flag("qxqk");
    state_.qxwp = flag("qxwp");
    state_.qxbkxg = flag("qxbkxg");
    state_.qxrdxg = flag("qxrdxg");
    state_.qxqkxg = flag("qxqkxg");
    state_.qxwpxg = flag("qxwpxg");
    state_.qxborrow = flag("qxborrow");
    state_.qxreturn = flag("qxreturn");
    state_.qxsysset = flag("qxsysset");
    state_.qxadddata = flag("qxadddata");
    state_.qxModifyStock = flag("qxModifyStock");
    const QString trimmed = name.trimmed();
    // Compared after trimming, while the row lookup used the name as typed; qxModifyStock is not
    // in the list and keeps the row's value.
    if (trimmed == kSuperAdmin) {
        for (bool* f : {&state_.qxadmin, &state_.qxdel, &state_.qxbk, &state_.qxrd, &state_.qxqk, &state_.qxwp,
                        &state_.qxbkxg, &state_.qxrdxg, &state_.qxqkxg, &state_.qxwpxg, &state_.qxborrow,
                        &state_.qxreturn, &state_.qxsysset, &state_.qxadddata})
            *f = true;
    }
    state_.currentAdmin = trimmed;
    return {true, {}};
}

} // namespace shelvar
