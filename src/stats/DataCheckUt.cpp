/*
 * Shows the inventory dialog: one group of whole-database totals and one group of figures for a
 * date range, filled from Statistics::totals and Statistics::range. Each caption in kTotals and
 * kRange becomes a row and the key of its value label in figures_. The literal captions in
 * showTotals and showRange must match these exactly. 查询 refreshes only the range group. 打印 prints
 * a picture of the dialog as it currently looks.
 */
#include "stats/DataCheckUt.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportOutput.h"
#include "stats/Statistics.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// The captions, including their trailing colon, are both the row text and the lookup key.
const char* const kTotals[] = {"图书总数:", "期刊总数:", "读者总数:", "总未还数量:", "历史借出总数:", "当前在库图书数量:",
                               "当前在库期刊数量:"};
const char* const kRange[] = {"图书入库数:", "期刊入库数:", "读者登记数:", "租金收入:", "借出次数:", "归还次数:"};

} // namespace

TDataCheckFm::TDataCheckFm(Db& db, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), clock_(clock)
{
    setObjectName(QStringLiteral("TDataCheckFm"));
    setWindowTitle(QStringLiteral("数据盘点"));
    auto* layout = new QVBoxLayout(this);

    // The lambda is generic, so it accepts both caption arrays. Every value starts as "0" and can
    // be selected for copying.
    auto addGroup = [this, layout](const QString& title, const auto& captions) {
        auto* group = new QGroupBox(title, this);
        auto* form = new QFormLayout(group);
        for (const char* c : captions) {
            auto* value = new QLabel(QStringLiteral("0"), group);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            figures_.insert(QString::fromUtf8(c), value);
            form->addRow(QString::fromUtf8(c), value);
        }
        layout->addWidget(group);
        return group;
    };
    addGroup(QStringLiteral("数据总量"), kTotals);

    auto* dates = new QHBoxLayout;
    // These dates are set again on the first show, so a dialog built before midnight but shown
    // after it still starts from the current day.
    Dt1 = new QDateEdit(clock_.today(), this);
    Dt1->setObjectName(QStringLiteral("Dt1"));
    Dt2 = new QDateEdit(clock_.today().addDays(1), this);
    Dt2->setObjectName(QStringLiteral("Dt2"));
    for (QDateEdit* d : {Dt1, Dt2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    Button1 = namedButton("Button1", QStringLiteral("查询"), this, &TDataCheckFm::Button1Click);
    dates->addWidget(new QLabel(QStringLiteral("时间从:"), this));
    dates->addWidget(Dt1);
    dates->addWidget(new QLabel(QStringLiteral("到"), this));
    dates->addWidget(Dt2);
    dates->addWidget(Button1);
    layout->addLayout(dates);
    addGroup(QStringLiteral("时间段统计"), kRange);

    Button2 = namedButton("Button2", QStringLiteral("打印"), this, &TDataCheckFm::Button2Click);
    Button3 = namedButton("Button3", QStringLiteral("关闭"), this, &QDialog::close);
    layout->addLayout(buttonRow({Button2, Button3}));
}

void TDataCheckFm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Today's activity is inside the first range: today to tomorrow.
    Dt1->setDate(clock_.today());
    Dt2->setDate(clock_.today().addDays(1));
    // The figures are read once, on the first show; later shows keep them until 查询 reruns the
    // range.
    runHandler(this, [this] {
        showRange();
        showTotals();
    });
}

// The caption must be one of the captions registered in the constructor.
void TDataCheckFm::setFigure(const QString& caption, const QString& text)
{
    figures_.value(caption)->setText(text);
}

// An unknown caption gives an empty string.
QString TDataCheckFm::figure(const QString& caption) const
{
    const QLabel* label = figures_.value(caption);
    return label ? label->text() : QString();
}

void TDataCheckFm::showTotals()
{
    const InventoryTotals t = Statistics::totals(db_);
    setFigure(QStringLiteral("图书总数:"), QString::number(t.books));
    setFigure(QStringLiteral("期刊总数:"), QString::number(t.periodicals));
    setFigure(QStringLiteral("读者总数:"), QString::number(t.readers));
    setFigure(QStringLiteral("总未还数量:"), QString::number(t.openLoans));
    setFigure(QStringLiteral("历史借出总数:"), QString::number(t.allLoans));
    setFigure(QStringLiteral("当前在库图书数量:"), QString::number(t.booksInStock));
    setFigure(QStringLiteral("当前在库期刊数量:"), QString::number(t.periodicalsInStock));
}

void TDataCheckFm::showRange()
{
    // The dates are passed as chosen; a start after the end is not checked here and simply yields
    // no matching rows.
    const InventoryRange r = Statistics::range(db_, Dt1->date(), Dt2->date());
    setFigure(QStringLiteral("图书入库数:"), QString::number(r.booksIn));
    setFigure(QStringLiteral("期刊入库数:"), QString::number(r.periodicalsIn));
    setFigure(QStringLiteral("读者登记数:"), QString::number(r.readersIn));
    setFigure(QStringLiteral("租金收入:"), r.rentIncome.toString());
    setFigure(QStringLiteral("借出次数:"), QString::number(r.loans));
    setFigure(QStringLiteral("归还次数:"), QString::number(r.returns));
}

void TDataCheckFm::Button1Click()
{
    showRange();
}

PreparedReport TDataCheckFm::windowImage()
{
    // The picture is whatever the dialog shows at this moment, including any range figures not
    // refreshed since the dates were changed.
    const QImage image = grab().toImage();
    // An A4 page with the window's picture across its width, 10 mm from the edges.
    ReportPage page;
    page.sizeMm = QSizeF(210, 297);
    PageItem picture;
    picture.kind = PageItem::Kind::Picture;
    const double width = 190;
    // The height keeps the window's proportions. For example, a 600×400 picture becomes 190 × 400
    // / 600 ≈ 126.7 mm. An empty grab gives a height of 0.
    const double height = image.width() > 0 ? width * image.height() / image.width() : 0;
    // The height is capped at 277 mm, the page height less both margins, so a very tall window is
    // squeezed rather than cut.
    picture.rectMm = QRectF(10, 10, width, std::min(height, 277.0));
    picture.image = image;
    page.items << picture;
    PreparedReport report;
    report.pages << page;
    return report;
}

void TDataCheckFm::Button2Click()
{
    // The error is shown whenever the print helper reports that printing did not start.
    if (!printReportOnChosenPrinter(windowImage()))
        Prompt::error(this, QStringLiteral("打印失败: 打印机不能开始打印。"));
}

} // namespace shelvar
