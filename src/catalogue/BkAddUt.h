#pragma once

#include "catalogue/BookEntry.h"
#include "report/PreparedReport.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {
class TMyNetTmFm;
class TZSearchFm;

class Clock;
class Db;
struct LoginState;

// Book entry: one record per copy, typed or scanned box after box; Enter
// moves on, and a save that is refused keeps everything typed.
class TBkAddFm : public QDialog {
    Q_OBJECT
public:
    TBkAddFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void FormShow();
    void InitialData();
    void ShengChengSsh();     // the call number from 分类号
    void BarCodeFindPub();    // the publisher from the barcode
    void Edit3KeyPress();     // Enter in 条形码
    void Edit3KeyUp();        // key release in 条形码
    void Edit10KeyPress();    // Enter in ISBN
    void Edit12Click();       // 电子文档: choose a file
    void ComboBox10Change();  // 来源
    void CheckBox2Click();    // 自动编号
    void Button3Click();      // 使用自动编号
    void Button1Click();      // 保存
    void Button2Click();      // 关闭
    void Button4Click();      // ok: opens the online lookup beside this window
    void Button5Click();      // 联机编目: opens the Z39.50/SRU search beside this window

    // A record found elsewhere, written into the boxes (see withCatalogueRecord).
    void takeCatalogueRecord(const marc::BookPreview& found);

    BookRecord record() const;
    void setRecord(const BookRecord& book);
    // The labels of the last save that printed labels.
    const PreparedReport& lastLabels() const { return lastLabels_; }

    QLineEdit* Edit1;        // 图书编号
    QLineEdit* Edit3;        // 条形码
    QPlainTextEdit* Edit2;   // 书名
    QComboBox* ComboBox4;    // 存放位置
    QComboBox* ComboBox3;    // 出版社
    QComboBox* ComboBox1;    // 分类
    QComboBox* ComboBox2;    // 二级分类
    QLineEdit* Edit5;        // 分类号
    QLineEdit* Edit6;        // 数量
    QLineEdit* Edit16;       // 页数
    QLineEdit* Edit8;        // 作者
    QLineEdit* Edit9;        // 译者
    QLineEdit* Edit7;        // 价格
    QComboBox* ComboBox9;    // 状态
    QComboBox* ComboBox8;    // 物品级别
    QComboBox* ComboBox5;    // 币种
    QComboBox* ComboBox11;   // a2
    QPlainTextEdit* Memo1;   // 简介
    QLineEdit* Edit4;        // 索书号
    QLineEdit* Edit18;       // 种次号
    QLineEdit* Edit10;       // ISBN
    QLineEdit* Edit21;       // 出版时间
    QComboBox* ComboBox6;    // a1
    QComboBox* ComboBox7;    // 附件
    QLineEdit* Edit11;       // 版次
    QLineEdit* Edit12;       // 电子文档
    QLineEdit* Edit13;       // 拼音
    QComboBox* ComboBox10;   // 来源
    QLineEdit* Edit17;       // 捐赠人
    QComboBox* ComboBox12;   // a3
    QLabel* Label1;          // caption of a1
    QLabel* Label2;          // caption of a2
    QLabel* Label3;          // caption of a3
    QLabel* Label17;         // caption 捐赠人

    QCheckBox* CheckBox1;    // 保存后清空数据
    QCheckBox* CheckBox2;    // 自动编号
    QCheckBox* CheckBox3;    // 打印标签
    QCheckBox* CheckBox4;    // 录入多册(数量)
    QGroupBox* GroupBox1;    // 自动编号--先输入前缀再输入起始值
    QLineEdit* Edit14;       // 前缀
    QLineEdit* Edit15;       // 起始值
    QPushButton* Button3;    // 使用自动编号
    QLineEdit* Edit19;       // the copy count
    QLineEdit* Edit20;       // 间隔字符
    QPushButton* Button1;    // 保存
    QPushButton* Button2;    // 关闭
    QPushButton* Button4;    // ok: the online lookup, not shown
    QPushButton* Button5;    // 联机编目

    const AutoNumber& autoNumber() const { return autoNumber_; }

signals:
    // Records were stored: lists of books may read again.
    void booksAdded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void printLabels(const QList<CopyOutcome>& stored, const BookRecord& book);
    void showBeside(QDialog* window);

    Db& db_;
    const LoginState& state_;
    QPointer<TMyNetTmFm> lookup_;
    QPointer<TZSearchFm> copySearch_;
    const Clock& clock_;
    AutoNumber autoNumber_;
    PreparedReport lastLabels_;
};

} // namespace shelvar
