/*
 * Builds the dialog for one borrowing chart. The constructor lays out a close button, an empty
 * stacked bar chart and a hidden notice. The first time the dialog is shown, it asks
 * Statistics::chartBars for the rows of its kind and fills the series. Each bar is its own
 * QBarSet, placed over zeroes in every other column, so each bar gets its own colour. The dialog
 * keeps only a reference to the kind, so the kind must outlive it; the three subclasses pass the
 * static kinds from BorrowChartKind.
 */
#include "stats/BorrowChartUt.h"

#include "db/Db.h"
#include "widgets/FormHelpers.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace shelvar {

TBorrowChartFm::TBorrowChartFm(Db& db, const BorrowChartKind& kind, QWidget* parent)
    : QDialog(parent), db_(db), kind_(kind)
{
    setObjectName(kind.window);
    setWindowTitle(kind.caption);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Button1 = namedButton("Button1", QStringLiteral("确定"), this, &QDialog::close);
    top->addWidget(Button1);
    top->addStretch();
    layout->addLayout(top);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("借阅次数排行"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    Series1 = new QStackedBarSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    chart->addSeries(Series1);
    DBChart1 = new QChartView(chart, this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setRenderHint(QPainter::Antialiasing);
    // The chart only shows; it takes no clicks or drags.
    DBChart1->setEnabled(false);
    layout->addWidget(DBChart1, 1);
    EmptyLabel = new QLabel(QStringLiteral("还没有借阅记录, 没有可以排行的数据。"), this);
    EmptyLabel->setObjectName(QStringLiteral("EmptyLabel"));
    EmptyLabel->setAlignment(Qt::AlignCenter);
    EmptyLabel->hide();
    layout->addWidget(EmptyLabel);
    resize(820, 520);
}

// The bars are loaded on the first show only; later shows after a hide keep the bars already
// drawn.
void TBorrowChartFm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    runHandler(this, [this] { showBars(); });
}

void TBorrowChartFm::showBars()
{
    bars_ = Statistics::chartBars(db_, kind_);
    QChart* chart = DBChart1->chart();
    // Old sets and axes are removed first, so that filling the chart again does not add a second
    // pair of axes.
    Series1->clear();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);

    // One set per bar, holding a value only in its own column, so that every
    // bar has its own colour; the first is red.
    const int n = int(bars_.size());
    QStringList categories;
    qint64 highest = 0;
    for (int i = 0; i < n; ++i) {
        QString label = bars_[i].label;
        // The axis merges equal category names; zero-width spaces keep two
        // books of one title apart without changing what is shown.
        while (categories.contains(label))
            label += QChar(0x200B);
        categories << label;
        highest = std::max(highest, bars_[i].value);
        auto* set = new QBarSet(bars_[i].label);
        // With three bars, the second set holds {0, v1, 0}, so the stacked series shows just one
        // coloured block per column.
        for (int j = 0; j < n; ++j)
            *set << (j == i ? double(bars_[i].value) : 0.0);
        // Bars after the first are spread around the hue circle in steps of 360/n, offset by 20.
        // For example, with n = 12 and i = 1 the hue is 30 + 20 = 50.
        set->setColor(i == 0 ? QColor(Qt::red) : QColor::fromHsv((i * 360 / std::max(n, 1) + 20) % 360, 200, 230));
        set->setLabelColor(Qt::black);
        Series1->append(set);
    }
    Series1->setLabelsVisible(true);
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    Series1->setLabelsFormat(QStringLiteral("@value"));

    auto* x = new QBarCategoryAxis(chart);
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    Series1->attachAxis(x);
    auto* y = new QValueAxis(chart);
    // The top of the axis leaves about a tenth of headroom for the value labels. For example, a
    // highest count of 45 gives 45 + 4 + 1 = 50. With no bars, the range is 0 to 1.
    y->setRange(0, std::max<qint64>(1, highest + highest / 10 + 1));
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, Qt::AlignLeft);
    Series1->attachAxis(y);

    // The notice appears both when there are no rows and when every counter is 0.
    EmptyLabel->setVisible(highest == 0);
}

} // namespace shelvar
