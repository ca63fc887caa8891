#pragma once

#include "catalogue/IsbnLookup.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace shelvar {

class TBkAddFm;

// 联网录入: looks an ISBN up in the national library's catalogue and writes
// what it finds into the open book-entry window, ready to be saved there.
class TMyNetTmFm : public QDialog {
    Q_OBJECT
public:
    TMyNetTmFm(TBkAddFm* entry, QString serverRoot, QWidget* parent = nullptr);

    void Button1Click(); // 连接服务器
    void Button4Click(); // 获取数据

    const QStringList& log() const { return log_; }
    QString link() const { return link_; }

    QLineEdit* BookNum;
    QPushButton* Button1;
    QPushButton* Button4;
    QPushButton* Button3;
    QTreeWidget* ListView1;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeIntoEntry(const LookupResult& r);
    QPointer<TBkAddFm> entry_;
    QString serverRoot_;
    QString page_;
    QString link_;
    QStringList log_;
};

} // namespace shelvar
