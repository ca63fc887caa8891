#pragma once

#include "circulation/ReturnDesk.h"

#include <QDialog>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

class Clock;
class DataGrid;
class Db;
struct LoginState;

// Takes items back: finds the open loans of an item, a barcode or a reader,
// shows the figures of the current one and returns it.
class TBkReturnFm : public QDialog {
    Q_OBJECT
public:
    TBkReturnFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void Button4Click();     // 搜索
    void Edit8KeyPress();    // Enter in 读者卡号
    void Button1Click();     // 归还
    void CleanData();        // 取消
    void InitialFocus();
    // The search box the settings give the focus to; nullptr for none.
    QLineEdit* initialFocusBox() const;

    QLineEdit* Edit1; // 图书编号
    QLineEdit* Edit2; // 条形码
    QLineEdit* Edit3; // 读者编号
    QLineEdit* Edit8; // 读者卡号
    QPushButton* Button4;
    DataGrid* grid;
    QLabel* countLabel; // beside "当前数量:"

    QGroupBox* GroupBox1; // 当前记录
    QLineEdit* DBEdit1;   // 读者编号
    QLineEdit* DBEdit2;   // 读者姓名
    QLineEdit* DBEdit3;   // 图书编号
    QLineEdit* DBEdit4;   // 名称
    QLineEdit* DBEdit5;   // 借阅日期
    QLineEdit* DBEdit6;   // 存放位置
    QLineEdit* Edit4;     // 实际租期
    QLineEdit* Edit5;     // 实际租金
    QLineEdit* Edit6;     // 超期天数
    QLineEdit* Edit7;     // 超期罚金

    QCheckBox* CheckBox1;     // 破损/丢失/赔偿
    QGroupBox* GroupBox2;     // the damage panel
    QComboBox* DBComboBox1;   // 物品状况
    QLineEdit* DBEdit7;       // 赔偿金额
    QPlainTextEdit* DBMemo1;  // 归还备注

    QPushButton* Button1; // 归还
    QPushButton* Button2; // 取消
    QPushButton* Button3; // 退出
    QAction* N1;          // 借阅 (F5), hidden

signals:
    // F5: the operator wants the borrowing window.
    void borrowRequested();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs the search again and shows its first loan; the message only on a new search.
    void runSearch(bool announceFine);
    // Shows the current loan in the panel with its figures.
    void showCurrent();
    void clearPanel();
    void showCount();

    Db& db_;
    const LoginState& state_;
    ReturnDesk desk_;
    ReturnFocus focus_ = ReturnFocus::None;
    std::optional<ReturnDesk::Search> search_; // the last search run, until 取消
    QList<QWidget*> rentWidgets_, fineWidgets_;
};

} // namespace shelvar
