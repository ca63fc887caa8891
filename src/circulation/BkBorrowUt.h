#pragma once

#include "circulation/LendingDesk.h"

#include <QHash>
#include <QWidget>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace shelvar {

class Clock;
class Db;
class WindowRegistry;
struct LoginState;

// The lending window: the operator loads a reader, enters items one by one
// into the pending list (each passing the lending rules as it comes), then
// lends them all at once, with a receipt when asked.
class TBkBorrowFm : public QWidget {
    Q_OBJECT
public:
    TBkBorrowFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                QWidget* parent = nullptr);

    void FormShow();
    void CleanData();
    void RdSearch();       // Enter in the reader box
    void bksearch();       // Enter in the item box (WinA "1"), or 确定
    void Button1Click();   // 借出
    void Button6Click();   // 取消: the selected pending row
    void Button8Click();   // 显示未还记录
    void Edit1DblClick();  // the reader picker
    void Edit2DblClick();  // the item picker

    QString itemKind() const { return kind_; }
    QString searchColumn() const { return column_; }
    const std::optional<LoanReader>& loadedReader() const { return reader_; }
    const QList<PendingItem>& pending() const { return pending_; }
    // The read-only fields by column: reader (读者编号 … 有效期, and the
    // category's 借阅数量限制, 借阅天数, 租金) and item (编号 … 物品级别, 租金).
    QLineEdit* readerField(const QString& column) const { return readerFields_.value(column); }
    QLineEdit* itemField(const QString& column) const { return itemFields_.value(column); }

    QLineEdit* Edit1;            // 读者编号 (or card number)
    QLineEdit* Edit2;            // 编号 or 条形码
    QLabel* Label2;              // the item box's label: the search column
    QLabel* hintLabel;           // "[回车]" beside the item box
    QPushButton* Button7;        // 确定
    QRadioButton* RadioButton1;  // 图书
    QRadioButton* RadioButton2;  // 期刊
    QRadioButton* RadioButton3;  // 编号
    QRadioButton* RadioButton4;  // 条形码
    QGroupBox* itemPanel;        // captioned with the item kind
    QTreeWidget* ListView1;      // the pending list
    QLabel* countLabel;          // beside "当前数量:"
    QCheckBox* CheckBox1;        // 借出后打印
    QPushButton* Button8;        // 显示未还记录
    QPushButton* Button1;        // 借出
    QPushButton* Button6;        // 取消
    QPushButton* Button2;        // 取消全部
    QPushButton* Button4;        // 退出
    QAction* returnAction;       // F6 归还 (hidden menu item)

signals:
    // F6: the operator asks for the returning window.
    void returnRequested();
    // Loans were written: lists of loans may read again.
    void loansChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    LendingDesk desk() const { return LendingDesk(db_, state_, clock_); }
    void setKind(const QString& kind);
    void setColumn(const QString& column);
    void showReader();
    void showItem(const QSqlRecord* row);
    void admitRow(const QSqlRecord& row);
    void pickedCopy(const QString& number);
    void showPending();
    void printReceipt(const QList<LentItem>& lent);

    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    WindowRegistry& registry_;
    QString kind_;
    QString column_;
    std::optional<LoanReader> reader_;
    QList<PendingItem> pending_;
    QList<QSqlRecord> copies_; // the rows of a lookup that found several
    QHash<QString, QLineEdit*> readerFields_;
    QHash<QString, QLineEdit*> itemFields_;
};

} // namespace shelvar
