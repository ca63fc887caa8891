/*
 * Turns book labels into a prepared report: each label becomes one five-column row of a table
 * source, rendered with the label template from the program's resources.
 */
#include "catalogue/BookLabel.h"

#include "report/ReportData.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"

static void loadCatalogueResources()
{
    // This is kept in a function outside namespace shelvar and runs at each call, before the
    // template is loaded from the resource path.
    Q_INIT_RESOURCE(catalogue);
}

namespace shelvar {

PreparedReport bookLabels(const QList<BookLabel>& labels)
{
    loadCatalogueResources();
    TableDataSource rows({QStringLiteral("书名"), QStringLiteral("编号"), QStringLiteral("索书号"),
                          QStringLiteral("分类号"), QStringLiteral("条形码")});
    for (const BookLabel& l : labels)
        rows.addRow({l.title, l.number, l.callNumber, l.classNo, l.barcode});
    ReportRenderer renderer(ReportTemplate::load(QStringLiteral(":/catalogue/booklabel.json")));
    return renderer.render(&rows);
}

} // namespace shelvar
