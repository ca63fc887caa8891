#pragma once

#include "report/PreparedReport.h"

#include <QDialog>
#include <QHash>

class QDateEdit;
class QLabel;
class QPushButton;

namespace shelvar {

class Clock;
class Db;

// 数据盘点: totals over all data and the activity within a date range.
class TDataCheckFm : public QDialog {
    Q_OBJECT
public:
    TDataCheckFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 查询: the range figures again
    void Button2Click(); // 打印: an image of the window on the chosen printer

    // The text shown beside a figure's caption ("图书总数:").
    QString figure(const QString& caption) const;
    // One page holding the window's image, as 打印 prints it.
    PreparedReport windowImage();

    QDateEdit* Dt1;
    QDateEdit* Dt2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTotals();
    void showRange();
    void setFigure(const QString& caption, const QString& text);
    Db& db_;
    const Clock& clock_;
    QHash<QString, QLabel*> figures_;
    bool shownOnce_ = false;
};

} // namespace shelvar
