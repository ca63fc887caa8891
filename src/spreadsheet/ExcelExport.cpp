/*
 * Writes tabular data to a fresh .xlsx file in the temporary folder and opens it for the operator.
 * The sources are a generic item model, a DataGridModel whose SQL query is streamed with optional
 * lookup columns, and a QTreeWidget's top-level rows. Each takes a path from newExportPath, writes
 * a header row and one row per record through XlsxWriter, then hands the file to launch, which
 * uses the launcher set by setSpreadsheetLauncher or else openInSpreadsheetProgram.
 */
#include "spreadsheet/ExcelExport.h"

#include "db/Db.h"
#include "spreadsheet/XlsxWriter.h"
#include "widgets/DataGridModel.h"
#include "widgets/FormHelpers.h"
#include "widgets/ModelRoles.h"
#include "widgets/Prompt.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <QProcess>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

namespace shelvar {

namespace {

const QString kErrorTitle = QStringLiteral("错误");

// Starts empty, which makes launch fall back to openInSpreadsheetProgram.
SpreadsheetLauncher& launcherSlot()
{
    static SpreadsheetLauncher launcher;
    return launcher;
}

bool launch(const QString& path)
{
    const SpreadsheetLauncher& launcher = launcherSlot();
    return launcher ? launcher(path) : openInSpreadsheetProgram(path);
}

// Closes the workbook and opens it; every failure is told to the operator
// together with the file's path, so nothing written is lost.
QString finishExport(QWidget* parent, XlsxWriter& writer, const QString& path, const QString& noProgramText)
{
    // A failed close returns an empty path; a failed launch still returns the path, as the file is
    // complete.
    if (!writer.close()) {
        Prompt::error(parent, QStringLiteral("不能写入Excel文件！\n%1\n%2").arg(path, writer.errorString()),
                      kErrorTitle);
        return {};
    }
    if (!launch(path))
        Prompt::error(parent, noProgramText + u'\n' + QDir::toNativeSeparators(path), kErrorTitle);
    return path;
}

// The query gets 5 seconds; on timeout the process is killed and reaped and the answer is false.
// Only exit code 0 with a non-empty handler name counts as a default.
bool hasDefaultXlsxApplication()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

SpreadsheetLauncher setSpreadsheetLauncher(SpreadsheetLauncher launcher)
{
    // Returns the previous launcher so a caller can put it back; an empty launcher restores the
    // default behaviour.
    SpreadsheetLauncher previous = std::move(launcherSlot());
    launcherSlot() = std::move(launcher);
    return previous;
}

QString findSpreadsheetProgram(const QStringList& searchPaths)
{
    static const QStringList programs = {QStringLiteral("libreoffice"), QStringLiteral("localc"),
                                         QStringLiteral("soffice"), QStringLiteral("gnumeric"),
                                         QStringLiteral("et")};
    // Names are tried in the listed order and the first one found wins; an empty searchPaths lets
    // findExecutable search the system PATH.
    for (const QString& program : programs) {
        const QString found = QStandardPaths::findExecutable(program, searchPaths);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool openInSpreadsheetProgram(const QString& path)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    // The desktop handler is used only when xdg-mime names a default; otherwise, or if it fails,
    // the first program found is started detached with the path as its argument.
    if (hasDefaultXlsxApplication() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    const QString program = findSpreadsheetProgram();
    return !program.isEmpty() && QProcess::startDetached(program, {path});
#endif
}

QString newExportPath()
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    const QString stem = QStringLiteral("Shelvar-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = folder.filePath(stem + QStringLiteral(".xlsx"));
    // Two exports within one second get separate files.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2.xlsx").arg(stem).arg(n));
    return path;
}

QString ExportDataSetToExcel(QWidget* parent, QAbstractItemModel* model)
{
    WaitCursor wait;
    // All rows are fetched first so rowCount covers the whole model, not only what is loaded so
    // far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());

    const QString path = newExportPath();
    XlsxWriter writer(path);
    const int columns = model->columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c) {
        // The column's field name is preferred; the display title is the fallback when the model
        // gives none.
        QVariant name = model->headerData(c, Qt::Horizontal, FieldNameRole);
        if (!name.isValid() || name.toString().isEmpty())
            name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        header << name.toString();
    }
    writer.addRow(header);

    QVariantList cells;
    for (int r = 0; r < model->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < columns; ++c)
            cells << model->index(r, c).data(Qt::EditRole);
        writer.addRow(cells);
    }
    return finishExport(parent, writer, path, QStringLiteral("系统没excel，不能导出Excel！"));
}

// Returns the rows written, or -1 with *error set. Every 256 rows progress gets (written, total);
// false closes the writer, deletes the file and fails with "cancelled". A lookup that cannot be
// prepared throws DbError.
qint64 writeGridToXlsx(DataGridModel& model, const QString& path, const QList<ExportLookup>& lookups,
                       const std::function<bool(qint64, qint64)>& progress, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return qint64(-1);
    };
    const qint64 total = model.totalRowCount();
    const GridStatement statement = model.query().select();
    Db& db = model.db();
    QSqlQuery q = db.exec(statement.sql, statement.params); // forward only: the rows stream

    // The lookups run on a connection of their own: the server streams the
    // list's rows on this one, and a second statement there would end it.
    std::unique_ptr<Db> lookupDb = lookups.isEmpty() ? nullptr : Db::open(db.location());
    QList<QSqlQuery> lookupQueries;
    for (const ExportLookup& l : lookups) {
        QSqlQuery lq(lookupDb->connection());
        lq.setForwardOnly(true);
        if (!lq.prepare(l.sql))
            throw DbError(lq.lastError().text(), lq.lastError().nativeErrorCode(), l.sql);
        lookupQueries << lq;
    }
    const int keyColumn = model.columnOf(model.keyField());

    XlsxWriter writer(path);
    const int columns = q.record().count();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << model.fieldName(c);
    for (const ExportLookup& l : lookups)
        header.insert(std::clamp(l.position, 0, int(header.size())), l.field);
    writer.addRow(header);

    qint64 written = 0;
    QVariantList cells;
    while (q.next()) {
        cells.clear();
        for (int c = 0; c < columns; ++c)
            cells << model.typedValue(q.value(c), c);
        for (int i = 0; i < lookups.size(); ++i) {
            QSqlQuery& lq = lookupQueries[i];
            // Each lookup is bound to this row's key and yields the first column of its first row,
            // or a null cell when it returns nothing or fails; finish frees the result so the
            // statement can run again.
            lq.addBindValue(db.dialect().bindable(q.value(keyColumn)));
            QVariant v;
            if (lq.exec() && lq.next())
                v = lq.value(0);
            lq.finish();
            cells.insert(std::clamp(lookups[i].position, 0, int(cells.size())), v);
        }
        writer.addRow(cells);
        ++written;
        if (progress && written % 256 == 0 && !progress(written, total)) {
            writer.close();
            QFile::remove(path);
            return fail(QStringLiteral("cancelled"));
        }
    }
    if (!writer.close())
        return fail(writer.errorString());
    return written;
}

QString ExportDataSetToExcel(QWidget* parent, DataGridModel* model, const QList<ExportLookup>& lookups)
{
    const QString path = newExportPath();
    // bar lives outside the try so a cancel can be told apart from a failure; it exists only for
    // more than kProgressRows rows.
    std::unique_ptr<QProgressDialog> bar;
    QString error;
    qint64 written = -1;
    try {
        WaitCursor wait;
        const qint64 total = model->totalRowCount();
        if (total > kProgressRows) {
            bar = std::make_unique<QProgressDialog>(QStringLiteral("正在导出..."), QStringLiteral("取消"), 0, 1000, parent);
            bar->setObjectName(QStringLiteral("exportProgress"));
            bar->setWindowModality(Qt::WindowModal);
            bar->setMinimumDuration(300);
            bar->setValue(0);
        }
        written = writeGridToXlsx(*model, path, lookups, [&](qint64 done, qint64 all) {
            if (!bar)
                return true;
            // Scaled to 0..1000: 512 of 2048 rows gives 250. processEvents lets the dialog repaint
            // and register Cancel.
            bar->setValue(all > 0 ? int(std::min<qint64>(1000, done * 1000 / all)) : 0);
            QApplication::processEvents();
            return !bar->wasCanceled();
        }, &error);
    } catch (const DbError& e) {
        Prompt::error(parent, e.message(), kErrorTitle);
        return {};
    }
    if (written < 0) {
        // A cancel returns an empty path without an error box.
        if (bar && bar->wasCanceled())
            return {};
        Prompt::error(parent, QStringLiteral("不能写入Excel文件！\n%1\n%2").arg(path, error), kErrorTitle);
        return {};
    }
    bar.reset();
    if (!launch(path))
        Prompt::error(parent, QStringLiteral("系统没excel，不能导出Excel！") + u'\n' + QDir::toNativeSeparators(path),
                      kErrorTitle);
    return path;
}

QString ExportListViewToExcel(QWidget* parent, QTreeWidget* list)
{
    // An empty list writes no file and shows nothing.
    if (list->topLevelItemCount() == 0)
        return {};
    WaitCursor wait;
    const QString path = newExportPath();
    XlsxWriter writer(path);
    const int columns = list->columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << list->headerItem()->text(c);
    writer.addRow(header);

    QVariantList cells;
    // Only top-level items are exported, with their display text; child items are left out.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        cells.clear();
        for (int c = 0; c < columns; ++c)
            cells << item->data(c, Qt::DisplayRole);
        writer.addRow(cells);
    }
    return finishExport(parent, writer, path, QStringLiteral("NO excel ！"));
}

} // namespace shelvar
