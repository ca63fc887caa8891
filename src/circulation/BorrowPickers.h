#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shelvar {

class Clock;
class DataGrid;
class Db;
struct LoginState;

// The reader picker of the lending window: the first 200 readers, or those
// whose name or pinyin initials, or whose number, contain the typed text.
class TBorrowOptRdFm : public QDialog {
    Q_OBJECT
public:
    TBorrowOptRdFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);
    void Edit1KeyPress(); // Enter: by name or pinyin
    void Edit2KeyPress(); // Enter: by number
    void Button1Click();  // 选择

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    DataGrid* grid;
    QPushButton* Button1;
    QPushButton* Button2;

signals:
    void chosen(const QString& readerNo);

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

// The item picker: the same over the items of one kind; the choice is the
// item's number, or its barcode when the lending window searches by barcode.
class TBorrowOptBkFm : public QDialog {
    Q_OBJECT
public:
    TBorrowOptBkFm(Db& db, const LoginState& state, const Clock& clock, const QString& kind, const QString& column,
                   QWidget* parent = nullptr);
    void Edit1KeyPress();
    void Edit2KeyPress();
    void Button1Click();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    DataGrid* grid;
    QPushButton* Button1;
    QPushButton* Button2;

signals:
    void chosen(const QString& value);

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    QString kind_;
    QString column_;
};

// The copies an item lookup found under one barcode; the row current when
// it closes (by a click on a row, 选择, or the window's own close) is the one lent.
class TBorrowOptBarCodeFm : public QDialog {
    Q_OBJECT
public:
    TBorrowOptBarCodeFm(Db& db, const QString& kind, const QString& column, const QString& typed,
                        QWidget* parent = nullptr);

    DataGrid* grid;
    QPushButton* Button1;

signals:
    void picked(const QString& itemNo);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool emitted_ = false;
};

// The loaded reader's unreturned loans, read-only.
class TBorrowRdJieYueJiLuFm : public QDialog {
    Q_OBJECT
public:
    TBorrowRdJieYueJiLuFm(Db& db, const QString& readerNo, QWidget* parent = nullptr);

    DataGrid* grid;
    QPushButton* Button1; // ok
};

} // namespace shelvar
