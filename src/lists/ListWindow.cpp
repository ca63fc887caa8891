/*
 * Builds the shared frame of the list windows: a tool bar set as the layout's menu bar above a
 * DataGrid, plus helpers that place the refresh, print, Excel and exit commands on that bar and
 * wire them to refreshList, printList, exportList and close. Handlers that reach the database
 * catch DbError and show it through Prompt; where a query failed, the grid is emptied first.
 * Printing goes through listedRows, which reads the grid's whole result once, with a cancellable
 * progress dialog for long lists, and then fills a report template with those rows and the clock's
 * current moment. prepareOverList and prepareOverCurrentRow only build a report, and showPrint
 * shows it if there is one.
 */
#include "lists/ListWindow.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QApplication>
#include <QProgressDialog>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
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
    // As the menu bar, the tool bar stays on top of the layout even when addAboveGrid inserts
    // widgets later.
    layout_->setMenuBar(ToolBar1);
    // Stretch 1 gives the grid all spare height, so the boxes above it keep their natural size.
    layout_->addWidget(grid, 1);
}

QMenu* ListWindow::addDropDownAction(const char* name, const QString& caption, QAction** action)
{
    *action = namedAction(ToolBar1, name, caption);
    auto* menu = new QMenu(this);
    (*action)->setMenu(menu);
    // The tool button exists only once the action is on the bar, hence the cast with a null check;
    // InstantPopup makes a plain click open the menu.
    if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(*action)))
        b->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

void ListWindow::addAboveGrid(QWidget* widget)
{
    // Inserting at the grid's current index puts each widget directly above the grid, so several
    // calls stack in call order under the tool bar.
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
        // Clearing keeps the grid from showing rows that no longer match what the failed refresh
        // asked for.
        grid->clear();
        Prompt::error(this, e.message());
    }
}

void ListWindow::deleteAfterAsking(const QString& caption, const std::function<void()>& remove)
{
    // Declining returns before remove runs, so nothing is deleted and the list is not reread.
    if (!Prompt::ask(this, QStringLiteral("您是否要删除\" ") + caption + u'"'))
        return;
    try {
        remove();
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        // Returning here skips the refresh, so the grid keeps the rows it showed before the failed
        // delete.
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
    // Only lists longer than kProgressRows get a dialog; shorter ones are read without processing
    // events.
    if (grid->rowCount() > kProgressRows) {
        bar = std::make_unique<QProgressDialog>(QStringLiteral("正在读取..."), QStringLiteral("取消"), 0,
                                                grid->rowCount(), this);
        bar->setObjectName(QStringLiteral("printProgress"));
        bar->setWindowModality(Qt::WindowModal);
        // The dialog appears only if the read is still running after 300 ms.
        bar->setMinimumDuration(300);
    }
    // The callback returns false to stop reading; with no dialog it always returns true, so short
    // lists are read to the end.
    QList<QVariantList> rows = model->readAll([&](qint64 done) {
        if (!bar)
            return true;
        bar->setValue(int(done));
        // Processing events here lets the operator press the cancel button while rows are still
        // being read.
        QApplication::processEvents();
        return !bar->wasCanceled();
    });
    // A cancelled read throws away the rows read so far rather than printing part of a list.
    if (bar && bar->wasCanceled())
        return std::nullopt;
    QStringList fields;
    // Field names come from the model's columns in column order, so they line up with each row's
    // values.
    for (int c = 0; c < model->columnCount(); ++c)
        fields << model->fieldName(c);
    return TableDataSource(fields, std::move(rows));
}

namespace {

PreparedReport renderOver(const QString& templatePath, const ReportDataSource* rows, const QDateTime& printedAt)
{
    ReportRenderer renderer(ReportTemplate::load(templatePath));
    renderer.setPrintedAt(printedAt);
    return renderer.render(rows);
}

} // namespace

std::optional<PreparedReport> ListWindow::prepareOverList(const QString& templatePath)
{
    // The template first: a missing file is told before a long list is read.
    ReportTemplate::load(templatePath);
    const std::optional<TableDataSource> rows = listedRows();
    if (!rows)
        return std::nullopt;
    return renderOver(templatePath, &*rows, clock_.now());
}

std::optional<PreparedReport> ListWindow::prepareOverCurrentRow(const QString& templatePath)
{
    const QSqlRecord r = grid->currentRecord();
    // With no current row there is nothing to fill, so no report is built.
    if (r.isEmpty())
        return std::nullopt;
    QStringList fields;
    QVariantList values;
    for (int i = 0; i < r.count(); ++i) {
        fields << r.fieldName(i);
        values << r.value(i);
    }
    const TableDataSource row(fields, {values});
    return renderOver(templatePath, &row, clock_.now());
}

void ListWindow::showPrint(std::optional<PreparedReport> report, const QString& title)
{
    if (report)
        showReportPreview(this, std::move(*report), title);
}

void ListWindow::printList()
{
    runHandler(this, [&] {
        const std::optional<TableDataSource> rows = listedRows();
        // After a cancelled read nothing is previewed.
        if (rows)
            previewReport(this, printTemplate(), &*rows, clock_.now());
    });
}

void ListWindow::exportList()
{
    ExportDataSetToExcel(this, grid->model(), exportLookups());
}

} // namespace shelvar
