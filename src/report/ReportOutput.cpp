/*
 * Sends prepared reports to a printer, a PDF file or a preview dialog. printReport is the single
 * painting path: direct printing, PDF export, the preview's paintRequested signal and its print
 * button all go through it. PrinterChoice keeps one printer name for the whole run and applies it
 * to each new QPrinter before use. ReportPreview replaces the dialog's print action with one that
 * goes through Prompt, and adds save, open and PDF actions.
 */
#include "report/ReportOutput.h"

#include "report/ReportRenderer.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QToolBar>

namespace shelvar {

namespace {

// The paper for a page of that size; wider than tall is landscape paper.
QPageLayout layoutFor(const QSizeF& pageMm)
{
    // A 297 × 210 mm page is passed as a 210 × 297 paper size in landscape orientation, so the
    // printer gets a standard portrait paper turned.
    const bool landscape = pageMm.width() > pageMm.height();
    const QPageSize size(landscape ? pageMm.transposed() : pageMm, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

PrinterChoice& PrinterChoice::forRun()
{
    // A function-local static is created on the first call and shared for the rest of the run.
    static PrinterChoice choice;
    return choice;
}

bool PrinterChoice::choose(QWidget* parent)
{
    QPrinter printer;
    // The dialog starts on the previous choice, and the new name is kept only when the operator
    // accepts.
    applyTo(printer);
    if (!Prompt::printSetup(parent, printer))
        return false;
    printerName_ = printer.printerName();
    return true;
}

void PrinterChoice::applyTo(QPrinter& printer) const
{
    // Only native printers are redirected, so a PDF printer keeps its file output. A chosen
    // printer that is no longer installed leaves the system default in place.
    if (printerName_.isEmpty() || printer.outputFormat() != QPrinter::NativeFormat)
        return;
    if (!QPrinterInfo::printerInfo(printerName_).isNull())
        printer.setPrinterName(printerName_);
}

bool printReport(const PreparedReport& report, QPrinter& printer)
{
    // An empty report counts as printed without starting a painter.
    if (report.pages.isEmpty())
        return true;
    int first = 0;
    int last = report.pageCount() - 1;
    // The printer's 1-based range becomes 0-based and is clamped to the report. With 5 pages, from
    // 4 to 9 gives first 3 and last 4; a toPage of 0 means up to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() - 1 : last, last);
    }
    // Full-page mode with zero margins puts the painter's origin at the paper's corner rather than
    // at the printable area.
    printer.setFullPage(true);
    // The layout has to be set before painter.begin, because begin starts the first page. Later
    // pages change layout only when their size differs from the previous page, and always before
    // newPage.
    printer.setPageLayout(layoutFor(report.pages.at(first).sizeMm));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        const ReportPage& page = report.pages.at(i);
        if (i > first) {
            if (page.sizeMm != report.pages.at(i - 1).sizeMm)
                printer.setPageLayout(layoutFor(page.sizeMm));
            printer.newPage();
        }
        paintReportPage(painter, page);
    }
    // end reports whether the output was finished.
    return painter.end();
}

bool printReportOnChosenPrinter(const PreparedReport& report)
{
    QPrinter printer(QPrinter::HighResolution);
    PrinterChoice::forRun().applyTo(printer);
    return printReport(report, printer);
}

bool exportReportPdf(const PreparedReport& report, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return printReport(report, printer);
}

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent)
    : QPrintPreviewDialog(parent), report_(std::move(report))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    // The dialog's own printer gets the run's printer and the first page's paper before the dialog
    // paints for the first time.
    PrinterChoice::forRun().applyTo(*printer());
    if (!report_.pages.isEmpty()) {
        printer()->setFullPage(true);
        printer()->setPageLayout(layoutFor(report_.pages.first().sizeMm));
    }
    // The dialog emits paintRequested whenever it redraws, and each time the report is painted
    // again through printReport.
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paintPages);

    if (auto* toolbar = findChild<QToolBar*>()) {
        // The dialog's own print button would open Qt's print dialog with
        // printing to a file (and, for a PDF printer, a plain file dialog);
        // ours goes through Prompt like every other dialog.
        const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (QAction* action : toolbar->actions()) {
            if (action->text() == printText) {
                // disconnect drops every connection of the action, including the dialog's own
                // print slot, before ours is connected.
                action->disconnect();
                action->setObjectName(QStringLiteral("actionPrint"));
                connect(action, &QAction::triggered, this, &ReportPreview::printViaPrompt);
            }
        }
        toolbar->addSeparator();
        QAction* save = toolbar->addAction(QStringLiteral("保存"), this, &ReportPreview::savePrepared);
        save->setObjectName(QStringLiteral("actionSavePrepared"));
        QAction* open = toolbar->addAction(QStringLiteral("打开"), this, &ReportPreview::openPrepared);
        open->setObjectName(QStringLiteral("actionOpenPrepared"));
        QAction* pdf = toolbar->addAction(QStringLiteral("PDF"), this, &ReportPreview::exportPdf);
        pdf->setObjectName(QStringLiteral("actionExportPdf"));
    }
}

void ReportPreview::setReport(PreparedReport report)
{
    report_ = std::move(report);
    // The preview widget paints only when asked, so it is told to update after the report is
    // replaced.
    if (auto* widget = findChild<QPrintPreviewWidget*>())
        widget->updatePreview();
}

void ReportPreview::paintPages(QPrinter* target)
{
    printReport(report_, *target);
}

void ReportPreview::printViaPrompt()
{
    QPrinter target(QPrinter::HighResolution);
    PrinterChoice::forRun().applyTo(target);
    // The whole report is preselected as the range. The operator may narrow it, and printReport
    // honours a page range.
    target.setFromTo(1, report_.pageCount());
    if (!Prompt::printSetup(this, target))
        return;
    if (!printReport(report_, target))
        Prompt::error(this, QStringLiteral("无法打印到 %1").arg(target.printerName()));
}

void ReportPreview::savePrepared()
{
    const auto path = Prompt::saveFile(this, QStringLiteral("保存报表"), {}, QStringLiteral("报表 (*.srp)"));
    if (!path)
        return;
    // A ReportError from saving is shown to the operator, and the preview stays open.
    try {
        report_.save(*path);
    } catch (const ReportError& e) {
        Prompt::error(this, e.message());
    }
}

void ReportPreview::openPrepared()
{
    const auto path = Prompt::openFile(this, QStringLiteral("打开报表"), QStringLiteral("报表 (*.srp)"));
    if (!path)
        return;
    try {
        setReport(PreparedReport::load(*path));
    } catch (const ReportError& e) {
        Prompt::error(this, e.message());
    }
}

void ReportPreview::exportPdf()
{
    const auto path = Prompt::saveFile(this, QStringLiteral("导出PDF"), {}, QStringLiteral("PDF (*.pdf)"));
    if (!path)
        return;
    if (!exportReportPdf(report_, *path))
        Prompt::error(this, QStringLiteral("无法写入文件: %1").arg(*path));
}

QPointer<ReportPreview> showReportPreview(QWidget* parent, PreparedReport report, const QString& title)
{
    QPointer<ReportPreview> preview = new ReportPreview(std::move(report), parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // An empty title keeps the constructor's default caption.
    if (!title.isEmpty())
        preview->setWindowTitle(title);
    if (WindowRegistry::blocking()) {
        // After a modal exec the dialog has deleted itself on close, so the returned QPointer is
        // null.
        preview->exec();
    } else {
        preview->setWindowModality(Qt::ApplicationModal);
        preview->show();
    }
    return preview;
}

bool previewReport(QWidget* parent, const QString& templatePath, const ReportDataSource* data,
                   const QDateTime& printedAt, const QHash<QString, QVariant>& variables)
{
    PreparedReport prepared;
    QString title;
    // Loading the template, setting up the renderer and rendering may all throw ReportError. Any
    // failure shows its message and returns false without a preview.
    try {
        ReportRenderer renderer(ReportTemplate::load(templatePath));
        title = renderer.reportTemplate().title;
        renderer.setPrintedAt(printedAt);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            renderer.setVariable(it.key(), it.value());
        prepared = renderer.render(data);
    } catch (const ReportError& e) {
        Prompt::error(parent, e.message());
        return false;
    }
    showReportPreview(parent, std::move(prepared), title);
    return true;
}

} // namespace shelvar
