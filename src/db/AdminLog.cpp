/*
 * Writes administrator log records through one parameterised insert into 管理员日志, and builds the
 * details text for each event kind by plain concatenation.
 */
#include "db/AdminLog.h"

#include "db/Db.h"

namespace shelvar::adminlog {

void write(const Db& db, const QString& event, const QDateTime& when, const QString& admin, const QString& details)
{
    db.execute(QStringLiteral("insert into 管理员日志(事件, 日期, 管理员, 说明) values (?, ?, ?, ?)"),
               {event, when, admin, details});
}

QString deleteLoanDetails(const QString& readerNo, const QString& readerName, const QString& title)
{
    // A full-width colon after 读者编号, half-width ones after 姓名 and 名称.
    return QStringLiteral("读者编号：[") + readerNo + QStringLiteral("],姓名:[") + readerName
        + QStringLiteral("],名称:[") + title + QStringLiteral("]");
}

QString modifyStockDetails(const QString& barcode)
{
    return QStringLiteral("条形码:") + barcode;
}

QString changeStateDetails(const QString& readerNo, const QString& readerName, const QString& newState,
                           const QString& reason)
{
    // For example, readerNo 7, readerName Li, newState S and reason R give
    // 读者编号:7,姓名:Li,状态改为:[S],R.
    return QStringLiteral("读者编号:") + readerNo + QStringLiteral(",姓名:") + readerName
        + QStringLiteral(",状态改为:[") + newState + QStringLiteral("],") + reason;
}

} // namespace shelvar::adminlog
