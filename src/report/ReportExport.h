#pragma once

// Exports of a prepared report beside PDF: the texts of each page as table
// rows (CSV, HTML, .xlsx) and the pages as pictures (PNG).

#include "report/PreparedReport.h"

#include <QStringList>

namespace shelvar {

// The texts of every page as rows: items whose tops lie within 1 mm of each
// other make one row, read from left to right; pages follow one another.
QList<QStringList> reportTextRows(const PreparedReport& report);

// UTF-8 with a byte-order mark, cells separated by ";" and quoted where needed.
bool exportReportCsv(const PreparedReport& report, const QString& path);
bool exportReportHtml(const PreparedReport& report, const QString& path, const QString& title);
// The same rows as one worksheet of a new .xlsx workbook.
bool exportReportXlsx(const PreparedReport& report, const QString& path);
// One picture per page: path itself for the first page, "name-2.png" and so
// on for the next. Returns the files written (empty when one failed).
QStringList exportReportPng(const PreparedReport& report, const QString& path, int dotsPerInch = 150);

// Finds text in the pages after page `after` (0-based; -1 starts at the
// first), wrapping round; the page index, or -1 when no page holds it.
int findInReport(const PreparedReport& report, const QString& text, int after);

} // namespace shelvar
