/*
 * Builds the income statistics dialog: two date pickers and four buttons sit in a box above the
 * list grid. The grid first shows every row of the income table, then on 统计 the rows of the chosen
 * period from the ReaderAccount income query. The 金额 column is summed under the grid. Printing and
 * export hand over to the list window's helpers, so they act on whichever query last filled the
 * grid.
 */
#include "readers/ShouRuCountUt.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "readers/Readers.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be called outside any namespace, so this file-scope function registers the
// readers resource, which holds the income list template.
static void loadIncomeResources()
{
    Q_INIT_RESOURCE(readers);
}

namespace shelvar {

TShouRuCountFm::TShouRuCountFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TShouRuCountFm", QStringLiteral("资金统计"), parent)
{
    // Runs before anything reads ":/readers/..." paths such as reportTemplate().
    loadIncomeResources();
    // Its commands are buttons beside the dates.
    ToolBar1->hide();
    auto* dates = new QGroupBox(this);
    DateTimePicker1 = new QDateEdit(QDate(2000, 1, 1), dates);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    // The default period runs from a fixed early start to tomorrow, so the first count covers
    // everything recorded up to today.
    DateTimePicker2 = new QDateEdit(clock.today().addDays(1), dates);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    DateTimePicker1->setAccessibleName(QStringLiteral("从"));
    DateTimePicker2->setAccessibleName(QStringLiteral("到"));
    Button1 = namedButton("Button1", QStringLiteral("统计"), dates);
    Button2 = namedButton("Button2", QStringLiteral("打印"), dates);
    Button3 = namedButton("Button3", QStringLiteral("Excel"), dates);
    Button4 = namedButton("Button4", QStringLiteral("返回"), dates);
    onSignal(Button1, &QPushButton::clicked, this, &TShouRuCountFm::Button1Click);
    onSignal(Button2, &QPushButton::clicked, this, &TShouRuCountFm::Button2Click);
    onSignal(Button3, &QPushButton::clicked, this, &TShouRuCountFm::Button3Click);
    onSignal(Button4, &QPushButton::clicked, this, &QDialog::close);
    auto* row = new QHBoxLayout(dates);
    row->addWidget(new QLabel(QStringLiteral("从"), dates));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("到"), dates));
    row->addWidget(DateTimePicker2);
    row->addStretch();
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        row->addWidget(b);

    grid->setColumns({{"id", "id", false, GridFormat::Integer}, {"项目", "项目"}, {"时间", "时间"},
                      {"读者编号", "读者编号"}, {"读者姓名", "读者姓名"}, {"金额", "金额", false, GridFormat::Money},
                      {"管理员", "管理员"}, {"备注", "备注"}});
    grid->setKeyField(QStringLiteral("id"));
    grid->setSummaries({{QStringLiteral("金额"), GridSummary::Kind::Sum, GridFormat::Money}});
    // Until 统计 is pressed the grid lists the whole table, with no date bound.
    showQuery(QStringLiteral("select * from 收入"));
    addAboveGrid(dates);
    resize(960, 600);
}

void TShouRuCountFm::Button1Click()
{
    // ReaderAccount turns the two picker dates into the bound parameters of its income SQL; the
    // grid then replaces its rows and its sum.
    showQuery(ReaderAccount::incomeSql(), ReaderAccount::incomeParams(DateTimePicker1->date(), DateTimePicker2->date()));
}

void TShouRuCountFm::Button2Click()
{
    printList();
}

void TShouRuCountFm::Button3Click()
{
    exportList();
}

} // namespace shelvar
