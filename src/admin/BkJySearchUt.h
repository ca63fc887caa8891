#pragma once

#include "lists/ListWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;

namespace shelvar {

class Clock;
class Db;
struct LoanConditions;
struct LoginState;

// The loan history: every loan record, open or returned, searched by item,
// reader, dates and state, with column totals; printed, exported, and
// deleted one at a time by an administrator.
class TBkJySearchFm : public ListWindow {
    Q_OBJECT
public:
    TBkJySearchFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void FormShow();
    void searchClick(); // 查询
    void deleteClick(); // 删除

    // The conditions as the boxes hold them.
    LoanConditions conditions() const;

    static QString reportTemplate() { return QStringLiteral(":/admin/loanrecords.json"); }
    QString printTemplate() const override { return reportTemplate(); }

    QAction* ToolButton1; // 查询
    QAction* ToolButton2; // 打印
    QAction* ToolButton3; // 转EXCEL
    QAction* ToolButton4; // 删除
    QAction* ToolButton5; // 退出
    QGroupBox* GroupBox1;
    QLineEdit* Edit1; // 编号
    QLineEdit* Edit2; // 名称
    QLineEdit* Edit3; // 条形码
    QLineEdit* Edit4; // 读者编号
    QLineEdit* Edit5; // 读者姓名
    QCheckBox* CheckBox1; // 借阅时间 从
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QCheckBox* CheckBox2; // 归还时间 从
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    QCheckBox* CheckBox3; // 已还
    QComboBox* ComboBox1;

private:
    const LoginState& state_;
};

} // namespace shelvar
