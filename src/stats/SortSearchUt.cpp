/*
 * Class statistics window built on ListWindow. A combo box picks 图书 or 期刊; 统计 builds the grouped
 * statement through Statistics::classStatisticsSql and hands it to showQuery. Export and print
 * reuse ListWindow's grid and this class's template. The standard toolbar is hidden and the
 * buttons sit in a panel above the grid.
 */
#include "stats/SortSearchUt.h"

#include "stats/Statistics.h"
#include "stats/StatsResources.h"
#include "widgets/FormHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace shelvar {

TSortSearchFM::TSortSearchFM(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TSortSearchFM", QStringLiteral("分类统计"), parent)
{
    // The resources are loaded before printing can ask for the ":/stats/" template.
    loadStatsResources();
    ToolBar1->hide();
    DBGrid1 = grid;
    auto* panel = new QWidget(this);
    ComboBox1 = namedCombo("ComboBox1", panel);
    ComboBox1->addItems({QStringLiteral("图书"), QStringLiteral("期刊")});
    ComboBox1->setCurrentText(QStringLiteral("图书"));
    Button1 = namedButton("Button1", QStringLiteral("统计"), this, &TSortSearchFM::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("导出Excel"), this, &TSortSearchFM::Button2Click);
    Button3 = namedButton("Button3", QStringLiteral("打印"), this, &TSortSearchFM::Button3Click);
    Button4 = namedButton("Button4", QStringLiteral("退出"), this, &QDialog::close);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("统计范围:"), panel));
    row->addWidget(ComboBox1);
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        row->addWidget(b);
    row->addStretch();
    addAboveGrid(panel);

    // The column names match the aliases 分类, 数量 and 金额 in the statement. Grouping by 分类 yields one
    // row per class, which makes it a usable key.
    grid->setColumns({{"分类", "分类"}, {"数量", "数量", false, GridFormat::Integer}, {"金额", "金额", false, GridFormat::Money}});
    grid->setKeyField(QStringLiteral("分类"));
    // Books are shown as soon as the window opens.
    runFor(QStringLiteral("图书"));
    setWindowState(Qt::WindowMaximized);
}

void TSortSearchFM::runFor(const QString& typedTable)
{
    // A refused name keeps the statistic shown before.
    showQuery(Statistics::classStatisticsSql(typedTable));
}

void TSortSearchFM::Button1Click()
{
    // The text is checked and trimmed by Statistics::itemTable before it becomes part of the
    // statement.
    runFor(ComboBox1->currentText());
}

void TSortSearchFM::Button2Click()
{
    exportList();
}

void TSortSearchFM::Button3Click()
{
    printList();
}

} // namespace shelvar
