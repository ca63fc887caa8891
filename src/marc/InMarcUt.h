#pragma once

#include "marc/MarcRecords.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace shelvar {

class Clock;
class Db;
class LoginState;

// 马克marc数据导入: reads a file of MARC records, previews a row per record
// and takes each as a new book.
class TInMarcFm : public QDialog {
    Q_OBJECT
public:
    TInMarcFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 打开marc文件
    void Button2Click(); // 读取marc数据
    void Button3Click(); // 导入本系统
    void Button5Click(); // 生成Excel
    void Button6Click(); // LvToExcel

    // The chosen file (tests set it as the file dialog would).
    QString fileName() const { return fileName_; }
    const QList<marc::BookPreview>& previews() const { return previews_; }

    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPlainTextEdit* Memo1;
    QTreeWidget* ListView1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label12;
    QProgressBar* ProgressBar1;

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    QString fileName_;
    QList<marc::BookPreview> previews_;
};

} // namespace shelvar
