/*
 * Deletes administrator-log rows for the log window, one by id or all of them.
 */
#include "admin/AdminLogRecords.h"

#include "db/Db.h"

namespace shelvar {

void AdminLogRecords::remove(const QVariant& id)
{
    db_.execute(QStringLiteral("delete from 管理员日志 where id = ?"), {id});
}

void AdminLogRecords::removeAll()
{
    db_.execute(QStringLiteral("delete from 管理员日志"));
}

} // namespace shelvar
