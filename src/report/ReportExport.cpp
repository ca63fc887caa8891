/*
 * Turns a prepared report into files other than PDF and searches its texts. reportTextRows is the
 * shared first step: it turns each page's text and bar code items into rows of cells, and the CSV,
 * HTML and .xlsx exports all write those same rows. The PNG export instead renders each page to
 * its own picture file. Files are written through writeFile, which replaces the target only after
 * every byte has been written and committed.
 */
#include "report/ReportExport.h"

#include "spreadsheet/XlsxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace shelvar {

namespace {

// QSaveFile writes to a temporary file and replaces `path` only on commit. A failed or short write
// therefore leaves any existing file untouched, and the function returns false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A cell is left as it is unless it holds the separator, a quote or a line break. In that case it
// is wrapped in quotes with each inner quote doubled, so a"b;c becomes "a""b;c".
QString csvCell(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QList<QStringList> reportTextRows(const PreparedReport& report)
{
    QList<QStringList> rows;
    for (const ReportPage& page : report.pages) {
        // Only text and bar code items that have text take part; lines, frames, pictures and empty
        // texts give no cell.
        QList<const PageItem*> items;
        for (const PageItem& item : page.items)
            if (!item.text.isEmpty() && (item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Barcode))
                items << &item;
        // The stable sort keeps items with equal tops in their page order, so ties later read in a
        // steady order.
        std::stable_sort(items.begin(), items.end(), [](const PageItem* a, const PageItem* b) {
            return a->rectMm.top() < b->rectMm.top();
        });
        for (qsizetype i = 0; i < items.size();) {
            const double top = items[i]->rectMm.top();
            qsizetype end = i;
            // A row takes every item whose top is less than 1 mm below the row's first item,
            // measured from that item rather than from its neighbour. Tops of 0, 0.6 and 1.2 mm
            // give the rows {0, 0.6} and {1.2}.
            while (end < items.size() && items[end]->rectMm.top() - top < 1.0)
                ++end;
            QList<const PageItem*> row = items.mid(i, end - i);
            std::stable_sort(row.begin(), row.end(), [](const PageItem* a, const PageItem* b) {
                return a->rectMm.left() < b->rectMm.left();
            });
            QStringList cells;
            for (const PageItem* item : row)
                cells << item->text;
            // Rows of the next page follow directly with nothing between pages, and a page without
            // text adds no row.
            rows << cells;
            i = end;
        }
    }
    return rows;
}

bool exportReportCsv(const PreparedReport& report, const QString& path)
{
    QString out;
    for (const QStringList& row : reportTextRows(report)) {
        QStringList cells;
        for (const QString& c : row)
            cells << csvCell(c);
        out += cells.join(u';') + QStringLiteral("\r\n");
    }
    // The three leading bytes are the UTF-8 byte-order mark, and each row ends with CR LF.
    return writeFile(path, QByteArray("\xEF\xBB\xBF") + out.toUtf8());
}

bool exportReportHtml(const PreparedReport& report, const QString& path, const QString& title)
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n<body>\n<table border=\"1\">\n")
                      .arg(title.toHtmlEscaped());
    for (const QStringList& row : reportTextRows(report)) {
        out += QStringLiteral("<tr>");
        for (const QString& c : row)
            out += QStringLiteral("<td>") + c.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body></html>\n");
    return writeFile(path, out.toUtf8());
}

bool exportReportXlsx(const PreparedReport& report, const QString& path)
{
    XlsxWriter sheet(path);
    for (const QStringList& row : reportTextRows(report))
        sheet.addRow(row);
    return sheet.close();
}

QStringList exportReportPng(const PreparedReport& report, const QString& path, int dotsPerInch)
{
    QStringList written;
    const QFileInfo info(path);
    for (int i = 0; i < report.pageCount(); ++i) {
        // For out.png, the second page goes to out-2.png in the same folder. completeBaseName
        // keeps everything but the last suffix, and a path without a suffix gets "png" for the
        // later pages only.
        const QString file = i == 0 ? path
                                    : info.dir().filePath(info.completeBaseName() + QStringLiteral("-%1.").arg(i + 1)
                                                          + (info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix()));
        // The loop stops at the first page that fails and returns an empty list, but files already
        // written stay on disk.
        if (!reportPageImage(report.pages.at(i), dotsPerInch).save(file, "PNG"))
            return {};
        written << file;
    }
    return written;
}

int findInReport(const PreparedReport& report, const QString& text, int after)
{
    const int n = report.pageCount();
    // Visits every page once, starting after `after` and ending at `after` itself. The double
    // modulo keeps negative values in range: with 3 pages, after = -1 visits 0, 1, 2 and after = 1
    // visits 2, 0, 1. With no pages the loop never runs and -1 is returned.
    for (int step = 1; step <= n; ++step) {
        const int page = ((after + step) % n + n) % n;
        for (const PageItem& item : report.pages.at(page).items)
            if (item.text.contains(text, Qt::CaseInsensitive))
                return page;
    }
    return -1;
}

} // namespace shelvar
