#pragma once

#include "catalogue/FormBoxes.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

class Db;
struct LoginState;

// 期刊编辑: changes the periodical list's current issue. Nothing is stored
// until 保存; 取消 and the close box leave the issue as it was.
class TQkEditFm : public QDialog {
    Q_OBJECT
public:
    TQkEditFm(Db& db, const LoginState& state, const QString& number, QWidget* parent = nullptr);

    void FormShow();
    void Button1Click(); // 保存
    void Button2Click(); // 取消

    ColumnValues values() const;

    QLineEdit* DBEdit1;              // 编号
    QLineEdit* DBEdit2;              // 名称
    QLineEdit* DBEdit3;              // 条形码
    QComboBox* DBComboBox1;          // 出版社
    QComboBox* DBComboBox2;          // 物品级别
    QComboBox* DBComboBox3;          // 存放位置
    QLineEdit* DBEdit4;              // 数量
    QLineEdit* DBEdit5;              // 国内统一刊号
    QLineEdit* DBEdit6;              // ISSN
    QComboBox* DBComboBox4;          // 分类
    QLineEdit* DBEdit7;              // 邮发代号
    QLineEdit* DBEdit8;              // 第几期
    QLineEdit* DBEdit9;              // 总第几期
    QLineEdit* DBEdit10;             // 出版时间 (free text)
    QLineEdit* DBEdit11;             // 拼音
    QLineEdit* DBEdit12;             // 价格
    QComboBox* DBComboBox5;          // 状态
    QLineEdit* DBEdit13;             // 借出次数
    QDateTimeEdit* DBDateTimeEdit1;  // 入库时间
    QComboBox* DBComboBox6;          // 二级分类
    QPlainTextEdit* DBMemo1;         // 简介
    QPushButton* Button1;            // 保存
    QPushButton* Button2;            // 取消

signals:
    void issueSaved();

private:
    QList<ColumnBox> boxes() const;

    Db& db_;
    const LoginState& state_;
    QString number_;
    ColumnValues loaded_;
};

} // namespace shelvar
