#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace shelvar {

class Db;
struct LoginState;

// The library's settings (the row of 系统设置) and two workstation options of
// de.ini. Nothing saved here changes the running program.
class TSysInfoSetFm : public QDialog {
    Q_OBJECT
public:
    TSysInfoSetFm(Db& db, const LoginState& state, QWidget* parent = nullptr);

    void FormShow();
    void Button1Click(); // 保存
    void Button2Click(); // 取消

    // The check box bound to a yes/no column.
    QCheckBox* flagBox(const QString& column) const;

    QLineEdit* DBEdit1;  // 图书馆名
    QLineEdit* DBEdit2;  // 地址
    QLineEdit* DBEdit4;  // 电话
    QLineEdit* DBEdit5;  // 负责人
    QLineEdit* DBEdit6;  // 超期日罚金
    QLineEdit* DBEdit7;  // 押金倍数
    QLineEdit* DBEdit8;  // 开户费
    QLineEdit* DBEdit3;  // a1Name
    QLineEdit* DBEdit9;  // a2Name
    QLineEdit* DBEdit10; // a3Name
    QList<QCheckBox*> flagBoxes; // DBCheckBox1 .. DBCheckBox11
    QCheckBox* CheckBox1;        // 图书录入时-条码重复提示 (de.ini BcCc)
    QCheckBox* CheckBox2;        // 自动提醒逾期记录 (de.ini RemindYN)
    QRadioButton* RadioButton1;  // 归还焦点: 条形码
    QRadioButton* RadioButton2;  // 归还焦点: 图书编号
    QRadioButton* RadioButton3;  // 归还焦点: 读者编号
    QRadioButton* RadioButton4;  // 借阅焦点: 编号
    QRadioButton* RadioButton5;  // 借阅焦点: 条形码
    QTabWidget* PageControl1;
    QPlainTextEdit* DBMemo1;     // 借阅证背面文字
    QPlainTextEdit* DBMemo2;     // 网站公告
    QPushButton* Button1;
    QPushButton* Button2;

private:
    Db& db_;
    const LoginState& state_;
};

} // namespace shelvar
