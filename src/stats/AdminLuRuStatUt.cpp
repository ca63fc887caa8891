/*
 * Lists each operator's entry count and total price for a date range. The constructor hides the
 * inherited toolbar and puts a panel above the grid, with two date pickers and four buttons for
 * counting, printing, exporting to Excel and closing. Button1Click reads the two dates, shows a
 * text that Statistics builds from the database for that range, and then loads the grid with the
 * statement for the same range.
 */
#include "stats/AdminLuRuStatUt.h"

#include "db/Db.h"
#include "stats/Statistics.h"
#include "stats/StatsResources.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace shelvar {

TAdminLuRuStatFm::TAdminLuRuStatFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TAdminLuRuStatFm", QStringLiteral("管理员录入量统计"), parent)
{
    loadStatsResources();
    ToolBar1->hide();
    // A second name for the inherited grid, not a separate grid.
    dxDBGrid1 = grid;
    auto* panel = new QWidget(this);
    DateTimePicker1 = new QDateEdit(QDate(2008, 8, 10), panel);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(QDate(2008, 8, 10), panel);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    Button1 = namedButton("Button1", QStringLiteral("统计"), this, &TAdminLuRuStatFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("打印"), this, &ListWindow::printList);
    Button3 = namedButton("Button3", QStringLiteral("Excel"), this, &ListWindow::exportList);
    Button4 = namedButton("Button4", QStringLiteral("返回"), this, &QDialog::close);
    auto* g = new QGridLayout(panel);
    g->addWidget(new QLabel(QStringLiteral("从"), panel), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("到"), panel), 0, 1);
    g->addWidget(DateTimePicker1, 1, 0);
    g->addWidget(DateTimePicker2, 1, 1);
    // The buttons take columns 2 to 5 after the two pickers, so column ends at 6. The stretch on
    // that empty column keeps the controls packed to the left.
    int column = 2;
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        g->addWidget(b, 1, column++);
    g->setColumnStretch(column, 1);
    addAboveGrid(panel);

    grid->setColumns({{"登记人", "登记人"}, {"记录数", "记录数", false, GridFormat::Integer},
                      {"总价格", "总价格", false, GridFormat::Money}});
    grid->setKeyField(QStringLiteral("登记人"));
    resize(640, 480);
}

void TAdminLuRuStatFm::Button1Click()
{
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    // The text comes first, then the same from and to dates are bound into the statement that
    // fills the grid.
    Prompt::info(this, Statistics::operatorEntryText(db_, from, to));
    showQuery(Statistics::operatorEntrySql(), Statistics::rangeParams(from, to));
}

} // namespace shelvar
