/*
 * The 推荐 list: shows every row of b_tuiJian in a grid keyed by id with a count of 编号, and after
 * asking it deletes either the current recommendation or all of them.
 */
#include "catalogue/BkTuiJianUt.h"

#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QToolBar>

namespace shelvar {

TBkTuiJianFm::TBkTuiJianFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TBkTuiJianFm", QStringLiteral("推荐"), parent)
{
    deleteButton = namedAction(ToolBar1, "ToolButton1", QStringLiteral("删除当前"), this, &TBkTuiJianFm::deleteClick);
    deleteAllButton = namedAction(ToolBar1, "ToolButton2", QStringLiteral("全部删除"), this, &TBkTuiJianFm::deleteAllClick);
    excelButton = addExcelAction("ToolButton3", QStringLiteral("导出Excel"));
    exitButton = addExitAction("ToolButton4");
    grid->setColumns({{"编号", "编号"}, {"名称", "名称"}, {"作者", "作者"}, {"分类", "分类"}, {"存放位置", "存放位置"},
                      {"推荐人", "推荐人"}, {"memo", "memo"}, {"id", "id"}});
    // Rows are told apart by id, which deleteClick also uses for the deletion.
    grid->setKeyField(QStringLiteral("id"));
    grid->setSummaries({{QStringLiteral("编号"), GridSummary::Kind::Count, GridFormat::Integer}});
    resize(900, 560);
    showQuery(QStringLiteral("select * from b_tuiJian"));
}

void TBkTuiJianFm::deleteClick()
{
    // With no current row there is nothing to delete and nothing is asked.
    if (grid->currentRow() < 0)
        return;
    const QVariant id = grid->value(QStringLiteral("id"));
    if (!Prompt::ask(this, QStringLiteral("您是否要删除")))
        return;
    db_.execute(QStringLiteral("delete from b_tuiJian where id = ?"), {id});
    // The list is read again so the deleted row leaves the grid.
    refreshList();
}

void TBkTuiJianFm::deleteAllClick()
{
    if (!Prompt::ask(this, QStringLiteral("您是否要全部删除")))
        return;
    db_.execute(QStringLiteral("delete from b_tuiJian"));
    // The grid is emptied without reading again, since the table now has no rows.
    grid->clear();
    Prompt::info(this, QStringLiteral("删除完毕!"));
}

} // namespace shelvar
