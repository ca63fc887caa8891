/*
 * Lists the stock-in register of books or periodicals for a date range, in a maximized window. The
 * radio group chooses the kind, and the checked button's text is copied into the group box title.
 * itemTable reads that title back, and both printTemplate and Button1Click depend on it.
 * Button1Click maps the title to a table, rebuilds the grid columns from that table's fields, then
 * runs the stock-in statement with the range. A toolbar action opens the operator-entry window as
 * an application-modal child.
 */
#include "stats/BkRegUt.h"

#include "db/Db.h"
#include "stats/AdminLuRuStatUt.h"
#include "stats/Statistics.h"
#include "stats/StatsResources.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QToolBar>

namespace shelvar {

namespace {

// The register's visible columns; the table's others stay in the rows, hidden.
const QStringList& visibleColumns()
{
    // Built once; showColumnsOf matches table fields against it ignoring case, so a field spelled
    // in another case still shows.
    static const QStringList c{QStringLiteral("编号"), QStringLiteral("条形码"), QStringLiteral("名称"),
                               QStringLiteral("分类"), QStringLiteral("存放位置"), QStringLiteral("出版社"),
                               QStringLiteral("数量"), QStringLiteral("价格"), QStringLiteral("入库时间"),
                               QStringLiteral("登记人")};
    return c;
}

} // namespace

TBkRegFm::TBkRegFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TBkRegFm", QStringLiteral("资料入库登记信息统计"), parent)
{
    loadStatsResources();
    dxDBGrid1 = grid;
    ToolButton1 = namedAction(ToolBar1, "ToolButton1", QStringLiteral("打印"), this, &TBkRegFm::ToolButton1Click);
    ToolButton2 = addExcelAction("ToolButton2", QStringLiteral("导出Excel"));
    ToolButton4 = namedAction(ToolBar1, "ToolButton4", QStringLiteral("管理员录入统计"), this, &TBkRegFm::ToolButton4Click);
    ToolButton3 = addExitAction("ToolButton3");

    auto* panel = new QWidget(this);
    GroupBox1 = new QGroupBox(QStringLiteral("图书"), panel);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton1 = new QRadioButton(QStringLiteral("图书"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("期刊"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* kinds = new QHBoxLayout(GroupBox1);
    kinds->addWidget(RadioButton1);
    kinds->addWidget(RadioButton2);
    // Switching kind fires toggled on both buttons, and only the one turned on copies its text.
    // RadioButton1 is checked before the connection exists, so the title starts as the group box's
    // own "图书", matching it.
    for (QRadioButton* r : {RadioButton1, RadioButton2})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on)
                GroupBox1->setTitle(r->text().trimmed());
        });

    DateTimePicker1 = new QDateEdit(QDate(2008, 3, 10), panel);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(QDate(2008, 3, 10), panel);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    Button1 = namedButton("Button1", QStringLiteral("统计"), this, &TBkRegFm::Button1Click);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(GroupBox1);
    row->addWidget(new QLabel(QStringLiteral("入库登记时间从"), panel));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("到"), panel));
    row->addWidget(DateTimePicker2);
    row->addWidget(Button1);
    row->addStretch();
    addAboveGrid(panel);

    grid->setKeyField(QStringLiteral("编号"));
    // Footer totals: the count of numbers, the sum of quantities and the money sum of prices, over
    // the listed rows.
    grid->setSummaries({{QStringLiteral("编号"), GridSummary::Kind::Count},
                        {QStringLiteral("数量"), GridSummary::Kind::Sum, GridFormat::Integer},
                        {QStringLiteral("价格"), GridSummary::Kind::Sum, GridFormat::Money}});
    setWindowState(Qt::WindowMaximized);
}

// The chosen kind is kept only as the group box title, trimmed so it can be compared as exact
// text.
QString TBkRegFm::itemTable() const
{
    return GroupBox1->title().trimmed();
}

QString TBkRegFm::printTemplate() const
{
    // Any title other than "期刊" prints with the books template.
    return itemTable() == QStringLiteral("期刊") ? periodicalsTemplate() : booksTemplate();
}

void TBkRegFm::showColumnsOf(const QString& table)
{
    QSqlRecord header;
    // "where 1=0" fetches no rows, only the field list, so the columns follow whatever fields the
    // chosen table has. The table name is placed in the text with arg because a table name cannot
    // be a bound parameter.
    db_.rows(QStringLiteral("select * from %1 where 1=0").arg(table), {}, &header);
    QList<GridColumn> columns;
    for (int i = 0; i < header.count(); ++i) {
        const QString field = header.fieldName(i);
        const bool shown = visibleColumns().contains(field, Qt::CaseInsensitive);
        const GridFormat format = field.compare(QStringLiteral("价格"), Qt::CaseInsensitive) == 0 ? GridFormat::Money
                                                                                               : GridFormat::Plain;
        // Every field becomes a column; one outside visibleColumns is marked hidden, and only the
        // price field gets the money format.
        columns.append({field, field, !shown, format});
    }
    grid->setColumns(columns);
}

void TBkRegFm::Button1Click()
{
    const QString table = Statistics::itemTable(itemTable());
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    // A reversed range is told; the statement still runs and lists nothing.
    if (to < from)
        Prompt::info(this, Statistics::reversedRangeMessage());
    // The columns must be rebuilt before the query, or a switch between books and periodicals
    // would show the last table's columns.
    showColumnsOf(table);
    showQuery(Statistics::stockInSql(table), Statistics::rangeParams(from, to));
}

void TBkRegFm::ToolButton1Click()
{
    printList();
}

void TBkRegFm::ToolButton4Click()
{
    auto* w = new TAdminLuRuStatFm(db_, clock_, this);
    // Freed when closed, whichever way it is shown below.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    // exec returns only after the window closes, while show returns at once and leaves it open
    // over this one.
    if (WindowRegistry::blocking())
        w->exec();
    else
        w->show();
}

} // namespace shelvar
