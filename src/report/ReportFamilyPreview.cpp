/*
 * Adapts a ReportPreview to its report family. Every preview gets a find action. The V2 family
 * also loses page setup and PDF export, while other families gain CSV, HTML, Excel and PNG
 * exports, each asking for a file and reporting a failed write. showFamilyPreview builds the
 * preview, fits it, and either runs it modally or leaves it open, as WindowRegistry decides.
 */
#include "report/ReportFamilyPreview.h"

#include "report/ReportExport.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintPreviewWidget>
#include <QToolBar>

namespace shelvar {

namespace {

void findText(ReportPreview* preview)
{
    const auto text = Prompt::askText(preview, QStringLiteral("查找"), QStringLiteral("查找内容:"));
    // A cancelled prompt or empty text does nothing.
    if (!text || text->isEmpty())
        return;
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    // The preview widget counts pages from 1 while findInReport counts from 0. Without the widget,
    // -1 makes the search start at the first page.
    const int current = pages ? pages->currentPage() - 1 : -1;
    const int found = findInReport(preview->report(), *text, current);
    if (found < 0) {
        Prompt::info(preview, QStringLiteral("没有找到 \"%1\"").arg(*text));
        return;
    }
    if (pages)
        pages->setCurrentPage(found + 1);
}

void exportAs(ReportPreview* preview, const QString& what, const QString& filter,
              const std::function<bool(const QString&)>& write)
{
    // A cancelled file dialog writes nothing; only a false result from `write` is reported, with
    // the path.
    const auto path = Prompt::saveFile(preview, QStringLiteral("导出") + what, {}, filter);
    if (path && !write(*path))
        Prompt::error(preview, QStringLiteral("无法写入文件: %1").arg(*path));
}

} // namespace

void fitPreviewToFamily(ReportPreview* preview, ReportFamily family)
{
    preview->setWindowTitle(familyPreviewCaption());
    auto* toolbar = preview->findChild<QToolBar*>();
    if (!toolbar)
        return;
    QAction* find = toolbar->addAction(QStringLiteral("查找"), preview, [preview] { findText(preview); });
    find->setObjectName(QStringLiteral("actionFind"));
    // This branch returns before the exports are added, so V2 previews get only the find action
    // beyond the base preview.
    if (family == ReportFamily::V2) {
        // Page setup is matched by the text the dialog shows, translated in the same
        // "QPrintPreviewDialog" context. PDF export is matched by the object name ReportPreview
        // gives it.
        const QString pageSetup = QCoreApplication::translate("QPrintPreviewDialog", "Page setup");
        for (QAction* action : toolbar->actions())
            if (action->text() == pageSetup || action->objectName() == QLatin1String("actionExportPdf"))
                action->setVisible(false);
        return;
    }
    // The writers read report() at each call rather than capturing the report. An export after
    // opening another prepared report therefore writes the one now shown.
    const ReportPreview* source = preview;
    const std::tuple<const char*, QString, QString, std::function<bool(const QString&)>> exports[] = {
        {"actionExportCsv", QStringLiteral("CSV"), QStringLiteral("CSV (*.csv)"),
         [source](const QString& p) { return exportReportCsv(source->report(), p); }},
        {"actionExportHtml", QStringLiteral("HTML"), QStringLiteral("HTML (*.html)"),
         [source](const QString& p) { return exportReportHtml(source->report(), p, source->windowTitle()); }},
        {"actionExportXlsx", QStringLiteral("Excel"), QStringLiteral("Excel (*.xlsx)"),
         [source](const QString& p) { return exportReportXlsx(source->report(), p); }},
        {"actionExportPng", QStringLiteral("PNG"), QStringLiteral("PNG (*.png)"),
         [source](const QString& p) { return !exportReportPng(source->report(), p).isEmpty(); }},
    };
    for (const auto& [name, what, filter, write] : exports) {
        // Each action's slot copies the label, filter and writer, because the exports array ends
        // with this function.
        QAction* a = toolbar->addAction(what, preview, [preview, what, filter, write] { exportAs(preview, what, filter, write); });
        a->setObjectName(QString::fromLatin1(name));
    }
}

QPointer<ReportPreview> showFamilyPreview(QWidget* parent, PreparedReport report, ReportFamily family)
{
    QPointer<ReportPreview> preview = new ReportPreview(std::move(report), parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    fitPreviewToFamily(preview, family);
    // In the blocking case, exec returns after the dialog has closed, and WA_DeleteOnClose has
    // already deleted it. The returned QPointer is then null; otherwise the open preview is
    // returned.
    if (WindowRegistry::blocking()) {
        preview->exec();
    } else {
        preview->setWindowModality(Qt::ApplicationModal);
        preview->show();
    }
    return preview;
}

} // namespace shelvar
