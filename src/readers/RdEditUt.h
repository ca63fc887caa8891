#pragma once

#include "readers/Readers.h"

#include <QDialog>
#include <QDateTime>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shelvar {

class Db;
class ReaderFields;
class WindowRegistry;
struct LoginState;

// Changes one reader: the reader list's current row.
class TRdEditFm : public QDialog {
    Q_OBJECT
public:
    TRdEditFm(Db& db, const LoginState& state, WindowRegistry& registry, const QString& readerNo,
              QWidget* parent = nullptr);

    void Button1Click(); // 保存
    void Button3Click(); // 放大
    void Button4Click(); // 更改照片

    ReaderFields* fields;
    QDateTimeEdit* registered; // 登记日期
    QLineEdit* loans;          // 借阅次数
    QLineEdit* state;          // 状态
    QLineEdit* balance;        // 卡内金额
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;

signals:
    void readerChanged(const QString& readerNo);

private:
    QDateTime registeredShown() const;
    Db& db_;
    WindowRegistry& registry_;
    QString originalNo_;
    // What the form showed on opening: only fields changed from it are saved.
    ReaderEntry loaded_;
    QDateTime loadedRegistered_;
};

// The reader's photograph, large; a click closes it.
class TRdEditPicFm : public QDialog {
    Q_OBJECT
public:
    TRdEditPicFm(const QByteArray& bmp, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* picture_;
};

} // namespace shelvar
