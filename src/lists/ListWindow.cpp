#include "lists/ListWindow.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QApplication>
#include <QProgressDialog>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace shelvar {

ListWindow::ListWindow(Db& db, const Clock& clock, const char* objectName, const QString& caption, QWidget* parent)
    : QDialog(parent), db_(db), clock_(clock)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    ToolBar1 = namedToolBar(this);
    grid = new DataGrid(db, this);
    layout_ = new QVBoxLayout(this);
    layout_->setMenuBar(ToolBar1);
    layout_->addWidget(grid, 1);
}

void ListWindow::addAboveGrid(QWidget* widget)
{
    layout_->insertWidget(layout_->indexOf(grid), widget);
}

QAction* ListWindow::addRefreshAction(const char* name, const QString& caption)
{
    return namedAction(ToolBar1, name, caption, this, &ListWindow::refreshList);
}

QAction* ListWindow::addPrintAction(const char* name, const QString& caption)
{
    return namedAction(ToolBar1, name, caption, this, &ListWindow::printList);
}

QAction* ListWindow::addExcelAction(const char* name, const QString& caption)
{
    return namedAction(ToolBar1, name, caption, this, &ListWindow::exportList);
}

QAction* ListWindow::addExitAction(const char* name, const QString& caption)
{
    return namedAction(ToolBar1, name, caption, this, &QDialog::close);
}

void ListWindow::refreshList()
{
    try {
        grid->refresh();
    } catch (const DbError& e) {
        grid->clear();
        Prompt::error(this, e.message());
    }
}

void ListWindow::deleteAfterAsking(const QString& caption, const std::function<void()>& remove)
{
    if (!Prompt::ask(this, QStringLiteral("您是否要删除\" ") + caption + u'"'))
        return;
    try {
        remove();
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    refreshList();
}

bool ListWindow::showQuery(const QString& sql, const QVariantList& params)
{
    try {
        grid->setQuery(sql, params);
        return true;
    } catch (const DbError& e) {
        grid->clear();
        Prompt::error(this, e.message());
        return false;
    }
}

std::optional<TableDataSource> ListWindow::listedRows()
{
    DataGridModel* model = grid->model();
    std::unique_ptr<QProgressDialog> bar;
    if (grid->rowCount() > kProgressRows) {
        bar = std::make_unique<QProgressDialog>(QStringLiteral("正在读取..."), QStringLiteral("取消"), 0,
                                                grid->rowCount(), this);
        bar->setObjectName(QStringLiteral("printProgress"));
        bar->setWindowModality(Qt::WindowModal);
        bar->setMinimumDuration(300);
    }
    QList<QVariantList> rows = model->readAll([&](qint64 done) {
        if (!bar)
            return true;
        bar->setValue(int(done));
        QApplication::processEvents();
        return !bar->wasCanceled();
    });
    if (bar && bar->wasCanceled())
        return std::nullopt;
    QStringList fields;
    for (int c = 0; c < model->columnCount(); ++c)
        fields << model->fieldName(c);
    return TableDataSource(fields, std::move(rows));
}

void ListWindow::printList()
{
    runHandler(this, [&] {
        const std::optional<TableDataSource> rows = listedRows();
        if (rows)
            previewReport(this, printTemplate(), &*rows, clock_.now());
    });
}

void ListWindow::exportList()
{
    ExportDataSetToExcel(this, grid->model(), exportLookups());
}

} // namespace shelvar
