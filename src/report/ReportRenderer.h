#pragma once

// Prepares a template over rows: pages with their bands placed, placeholders
// replaced, bar codes encoded.
//
// Page layout: the title band once at the top of the first page; the page
// header at the top of every page; the column header above the rows of every
// page that has rows; data bands one under another (with several page columns,
// across the page first, then down); the summary after the last row, on a new
// page when it does not fit; the page footer at the bottom of every page. Bands
// have fixed heights: text that does not fit its object is cut off.

#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

namespace shelvar {

class ReportDataSource;

class ReportRenderer {
public:
    explicit ReportRenderer(ReportTemplate report);

    // A value for [name] where no field has that name (the library's name on a card).
    void setVariable(const QString& name, const QVariant& value);
    // The moment [DATE] and [TIME] show, from the printing window's clock. A
    // template that shows them renders only when it is set (ReportError).
    void setPrintedAt(const QDateTime& at) { printedAt_ = at; }

    // Without data the data band is printed once. A placeholder that names
    // neither a field nor a variable throws ReportError.
    PreparedReport render(const ReportDataSource* data) const;

    const ReportTemplate& reportTemplate() const { return template_; }

private:
    ReportTemplate template_;
    QHash<QString, QVariant> variables_;
    QDateTime printedAt_;
};

// A value as a report prints it: dates "yyyy-MM-dd" (with " hh:mm:ss" when the
// time is not midnight), numbers without trailing zeros, yes/no as 是/否,
// null as nothing. format, when given, is a QDateTime format for dates.
QString reportValueText(const QVariant& value, const QString& format = {});

} // namespace shelvar
