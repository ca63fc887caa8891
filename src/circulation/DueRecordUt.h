#pragma once

#include <QDialog>

class QAction;
class QToolBar;

namespace shelvar {

class Clock;
class DataGrid;
class Db;

// The open loans due today or earlier, listed and printed.
class TDueRecordFm : public QDialog {
    Q_OBJECT
public:
    TDueRecordFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void ToolButton1Click(); // 打印报表

    static QString overdueSql() { return QStringLiteral("select * from 借出记录 where 应还日期 <= ? and 已还 = ?"); }
    static QString reportTemplate() { return QStringLiteral(":/circulation/overdue.json"); }

    QToolBar* ToolBar1;
    QAction* ToolButton1;
    QAction* ToolButton2;
    DataGrid* grid;

private:
    const Clock& clock_;
};

} // namespace shelvar
