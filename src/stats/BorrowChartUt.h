#pragma once

#include "stats/Statistics.h"

#include <QDialog>

class QChartView;
class QLabel;
class QPushButton;
class QStackedBarSeries;

namespace shelvar {

class Db;

// One borrowing chart: a bar per row of the kind's table, highest first,
// each bar in its own colour with its value above it.
class TBorrowChartFm : public QDialog {
    Q_OBJECT
public:
    TBorrowChartFm(Db& db, const BorrowChartKind& kind, QWidget* parent = nullptr);

    const QList<ChartBar>& bars() const { return bars_; }

    QPushButton* Button1;
    QChartView* DBChart1;
    QStackedBarSeries* Series1;
    // Shown instead of bars when nothing was ever lent.
    QLabel* EmptyLabel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showBars();
    Db& db_;
    const BorrowChartKind& kind_;
    QList<ChartBar> bars_;
    bool shownOnce_ = false;
};

class TBkChartFm : public TBorrowChartFm {
    Q_OBJECT
public:
    explicit TBkChartFm(Db& db, QWidget* parent = nullptr) : TBorrowChartFm(db, BorrowChartKind::books(), parent) {}
};

class TQkChartFm : public TBorrowChartFm {
    Q_OBJECT
public:
    explicit TQkChartFm(Db& db, QWidget* parent = nullptr) : TBorrowChartFm(db, BorrowChartKind::periodicals(), parent) {}
};

class TRdChartFm : public TBorrowChartFm {
    Q_OBJECT
public:
    explicit TRdChartFm(Db& db, QWidget* parent = nullptr) : TBorrowChartFm(db, BorrowChartKind::readers(), parent) {}
};

} // namespace shelvar
