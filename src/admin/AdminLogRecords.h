#pragma once

#include <QString>
#include <QVariant>

namespace shelvar {

class Db;

// The records of the administrator log as its window lists and clears them.
class AdminLogRecords {
public:
    explicit AdminLogRecords(Db& db) : db_(db) {}
    // Every record, as the log window lists it.
    static QString listSql() { return QStringLiteral("select id, 事件, 日期, 管理员, 说明 from 管理员日志"); }
    // Deletes one record; throws DbError when refused.
    void remove(const QVariant& id);
    // Deletes every record; throws DbError when refused.
    void removeAll();

private:
    Db& db_;
};

} // namespace shelvar
