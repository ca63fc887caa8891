#pragma once

#include "lists/ListWindow.h"

class QAction;
class QToolBar;

namespace shelvar {

class Clock;
class Db;

// The open loans due today or earlier, listed and printed.
class TDueRecordFm : public ListWindow {
    Q_OBJECT
public:
    TDueRecordFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void ToolButton1Click(); // 打印报表

    // Due before tomorrow begins: a due date stored with a time of day today counts too.
    static QString overdueSql() { return QStringLiteral("select * from 借出记录 where 应还日期 < ? and 已还 = ?"); }
    static QVariantList overdueParams(const QDate& today) { return {today.addDays(1), QStringLiteral("否")}; }
    static QString reportTemplate() { return QStringLiteral(":/circulation/overdue.json"); }
    QString printTemplate() const override { return reportTemplate(); }

    QAction* ToolButton1;
    QAction* ToolButton2;
};

} // namespace shelvar
