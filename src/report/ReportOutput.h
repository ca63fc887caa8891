#pragma once

// Where prepared reports go: the printer, a PDF file, the preview window.

#include "report/PreparedReport.h"

#include <QHash>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QString>
#include <QVariant>

class QPrinter;
class QWidget;

namespace shelvar {

class ReportDataSource;

// The printer the operator chose in the main window's printer dialog; every
// later print of the run goes to it. Empty means the system's default printer.
class PrinterChoice {
public:
    // The one choice of this run, read by the preview and by direct printing.
    static PrinterChoice& forRun();

    QString printerName() const { return printerName_; }
    void setPrinterName(const QString& name) { printerName_ = name; }
    // Shows the print dialog; when the operator accepts, remembers the printer. True when accepted.
    bool choose(QWidget* parent);
    // Points the printer at the chosen one, when it is still installed.
    void applyTo(QPrinter& printer) const;

private:
    QString printerName_;
};

// Paints every page (or the range the printer asks for) on the printer, each
// page with its own size and no margins. False when the printer cannot start
// (a PDF file that cannot be written).
bool printReport(const PreparedReport& report, QPrinter& printer);
// Prints on the run's chosen printer without a dialog.
bool printReportOnChosenPrinter(const PreparedReport& report);
// Writes the pages as a PDF file through QPrinter.
bool exportReportPdf(const PreparedReport& report, const QString& path);

// The print preview (zoom, page navigation, page setup and print come from
// QPrintPreviewDialog) with three more tool buttons: save the prepared
// report, open a prepared report, export PDF. File names are asked and
// failures told through Prompt.
class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    explicit ReportPreview(PreparedReport report, QWidget* parent = nullptr);

    const PreparedReport& report() const { return report_; }
    void setReport(PreparedReport report);

    void printViaPrompt();
    void savePrepared();
    void openPrepared();
    void exportPdf();

private:
    void paintPages(QPrinter* printer);
    PreparedReport report_;
};

// Shows the preview: modal, or, when WindowRegistry does not block (tests),
// shown and returned open. Returns nullptr once a modal preview has closed.
QPointer<ReportPreview> showReportPreview(QWidget* parent, PreparedReport report, const QString& title = {});

// Loads the template (a file or ":/..." resource), prepares it over the rows
// and shows the preview. A template that cannot be read or prepared is told to
// the operator, and nothing is shown. True when the report was prepared.
// The report's [DATE] and [TIME] show printedAt (the window's clock's now).
bool previewReport(QWidget* parent, const QString& templatePath, const ReportDataSource* data,
                   const QDateTime& printedAt, const QHash<QString, QVariant>& variables = {});

} // namespace shelvar
