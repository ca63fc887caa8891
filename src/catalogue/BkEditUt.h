#pragma once

#include "catalogue/BookEdit.h"
#include "catalogue/FormBoxes.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
class WindowRegistry;
struct LoginState;

// 图书编辑: changes the book list's current book. Nothing is stored until
// 保存; 取消 and the close box leave the book as it was.
class TBkEditFm : public QDialog {
    Q_OBJECT
public:
    TBkEditFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry, const QString& number,
              QWidget* parent = nullptr);

    void FormShow();
    void DBEdit2KeyPress();    // Enter in 条形码: the publisher
    void DBEdit7KeyPress();    // Enter in 分类号: the call number
    void DBComboBox12Change(); // 来源
    void DBEdit14Click();      // 电子文档: choose a file
    void Button4Click();       // Run: open the document
    void Button1Click();       // 保存
    void Button2Click();       // 取消
    void Button3Click();       // 修改: the stock correction

    // The boxes' values by column, as the rules take them.
    BookValues values() const;
    void setValues(const BookValues& values);

    QLineEdit* DBEdit1;          // 图书编号
    QLineEdit* DBEdit2;          // 条形码
    QPlainTextEdit* DBMemo1;     // 书名
    QComboBox* DBComboBox1;      // 出版社
    QComboBox* DBComboBox2;      // 分类
    QComboBox* DBComboBox3;      // 二级分类
    QComboBox* DBComboBox4;      // 存放位置
    QLineEdit* DBEdit3;          // 页数
    QLineEdit* DBEdit4;          // 价格
    QLineEdit* DBEdit5;          // 作者
    QLineEdit* DBEdit6;          // 译者
    QLineEdit* DBEdit7;          // 分类号
    QLineEdit* DBEdit8;          // 索书号
    QLineEdit* DBEdit9;          // 种次号
    QComboBox* DBComboBox5;      // 币种
    QLineEdit* DBEdit10;         // 数量(库存), read-only
    QComboBox* DBComboBox6;      // a1
    QComboBox* DBComboBox7;      // a2
    QComboBox* DBComboBox8;      // a3
    QPlainTextEdit* DBMemo2;     // 简介
    QLineEdit* DBEdit11;         // 版次
    QLineEdit* DBEdit12;         // ISBN
    QComboBox* DBComboBox9;      // 附件
    QLineEdit* DBEdit13;         // 出版时间
    QDateTimeEdit* DBDateTimeEdit1; // 入库时间
    QLineEdit* DBEdit14;         // 电子文档 (绝对地址)
    QComboBox* DBComboBox10;     // 物品级别
    QComboBox* DBComboBox11;     // 状态
    QLineEdit* DBEdit15;         // 拼音
    QComboBox* DBComboBox12;     // 来源
    QLineEdit* DBEdit16;         // 捐赠人
    QLabel* Label1;              // caption of a1
    QLabel* Label2;              // caption of a2
    QLabel* Label3;              // caption of a3
    QLabel* Label29;             // caption 捐赠人
    QPushButton* Button1;        // 保存
    QPushButton* Button2;        // 取消
    QPushButton* Button3;        // 修改
    QPushButton* Button4;        // Run

signals:
    void bookSaved();
    // The stock correction stored a new 数量.
    void stockChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each box with the column it shows.
    QList<ColumnBox> boxes() const;

    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    WindowRegistry& registry_;
    QString number_;
    BookValues loaded_;
};

} // namespace shelvar
