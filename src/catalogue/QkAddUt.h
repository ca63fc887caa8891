#pragma once

#include "catalogue/FormBoxes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// Periodical entry: one issue per save. Enter in 条形码 fills the boxes from
// an issue already carrying the barcode.
class TQkAddFm : public QDialog {
    Q_OBJECT
public:
    TQkAddFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void FormShow();
    void InitialData();   // clearing the boxes
    void Edit3KeyPress(); // Enter in 条形码
    void Button1Click();  // 保存
    void Button2Click();  // 取消

    // The boxes by the column each fills (出版时间 as "yyyy-MM-dd").
    ColumnValues values() const;

    QLineEdit* Edit1;             // 编号
    QLineEdit* Edit2;             // 名称
    QLineEdit* Edit3;             // 条形码
    QComboBox* ComboBox2;         // 租金级别
    QComboBox* ComboBox1;         // 出版社
    QComboBox* ComboBox3;         // 存放位置
    QComboBox* ComboBox4;         // 分类
    QComboBox* ComboBox5;         // 二级分类
    QComboBox* ComboBox6;         // 状态
    QPlainTextEdit* Memo1;        // 简介
    QLineEdit* Edit5;             // ISSN
    QLineEdit* Edit6;             // 国内统一刊号
    QLineEdit* Edit7;             // 邮发代号
    QLineEdit* Edit8;             // 第几期
    QLineEdit* Edit9;             // 总第几期
    QDateEdit* DateTimePicker1;   // 出版时间
    QLineEdit* Edit10;            // 价格
    QLineEdit* Edit4;             // 数量
    QLineEdit* Edit11;            // 拼音
    QCheckBox* CheckBox1;         // 保存后清空数据
    QPushButton* Button1;         // 保存
    QPushButton* Button2;         // 取消

private:
    QList<ColumnBox> boxes() const;

    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
