/*
 * Maps each book and periodical print to its template in the program's catalogue resources, finds
 * the label sheet on disk, and renders a template over a data source. Each template lookup
 * registers the resources before it answers. prepareBookPrint loads the template from its path,
 * stamps the print time and renders the rows into a prepared report.
 */
#include "catalogue/BookPrints.h"

#include "report/ReportData.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Q_INIT_RESOURCE is called from a plain function outside the namespace because the macro cannot
// be used inside one. Calling it on every lookup means the paths below resolve however early they
// are asked for.
static void loadCataloguePrintResources()
{
    Q_INIT_RESOURCE(catalogue);
}

namespace shelvar {

QString bookPrintTemplate(BookPrint print)
{
    loadCataloguePrintResources();
    switch (print) {
    case BookPrint::List:
        return QStringLiteral(":/catalogue/booklist.json");
    // The full barcode print and the single barcode print share one template; the single print
    // differs only in being given the current row alone.
    case BookPrint::Barcodes:
    case BookPrint::Barcode:
        return QStringLiteral(":/catalogue/bookbarcodes.json");
    case BookPrint::Cards:
        return QStringLiteral(":/catalogue/bookcards.json");
    case BookPrint::ClassNumbers:
        return QStringLiteral(":/catalogue/classnumbers.json");
    case BookPrint::Label:
        return QStringLiteral(":/catalogue/booksinglelabel.json");
    case BookPrint::Card:
        return QStringLiteral(":/catalogue/booksinglecard.json");
    }
    return {};
}

QString periodicalPrintTemplate(PeriodicalPrint print)
{
    loadCataloguePrintResources();
    switch (print) {
    case PeriodicalPrint::List:
        return QStringLiteral(":/catalogue/periodicallist.json");
    case PeriodicalPrint::Barcodes:
        // Periodical barcodes reuse the book barcode template, so a change to that template
        // affects both lists.
        return bookPrintTemplate(BookPrint::Barcodes);
    case PeriodicalPrint::Labels:
        return QStringLiteral(":/catalogue/periodicallabels.json");
    case PeriodicalPrint::Label:
        return QStringLiteral(":/catalogue/periodicalsinglelabel.json");
    }
    return {};
}

QString labelSheetPath(bool smallerThanA4)
{
    const QString relative = smallerThanA4 ? QStringLiteral("rp/bkfr9.frf") : QStringLiteral("rp/bkfr3.frf");
    // The relative path is tried against the working folder first. For example, when the program
    // is started from its own folder, rp/bkfr3.frf is found there and returned unchanged.
    if (QFileInfo::exists(relative))
        return relative;
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(relative);
    // A sheet that is nowhere is named as the working folder would hold it.
    return QFileInfo::exists(besideProgram) ? besideProgram : relative;
}

PreparedReport prepareBookPrint(const QString& templatePath, const ReportDataSource* rows, const QDateTime& printedAt)
{
    // The print time is set before rendering so the prepared pages can carry it.
    ReportRenderer renderer(ReportTemplate::load(templatePath));
    renderer.setPrintedAt(printedAt);
    return renderer.render(rows);
}

} // namespace shelvar
