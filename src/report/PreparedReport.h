#pragma once

// A report made ready to print: its pages, each a list of items placed in
// millimetres from the page's top left corner, with every placeholder already
// replaced and every bar code already encoded. Painting needs no data source.
//
// Prepared report file: CBOR (RFC 8949), one map:
//   { "format": "shelvar-prepared-report", "version": 1,
//     "images": [ PNG bytes, ... ],            every distinct picture once
//     "pages": [ { "size": [w, h],
//                  "items": [ { "k": kind, "r": [x, y, w, h], ... }, ... ] }, ... ] }
// Item keys: "t" text, "f" font [family, size, bold, italic, underline],
// "a" Qt::Alignment, "ww" word wrap, "b" border sides, "lw" line width,
// "m" bar code modules ("1" bar, "0" space), "st" show the bar code's text,
// "img" index into images, "ka" keep aspect. Kinds: 0 text, 1 line, 2 frame,
// 3 picture, 4 bar code.

#include "report/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace shelvar {

struct PageItem {
    enum class Kind { Text, Line, Frame, Picture, Barcode };
    Kind kind = Kind::Text;
    QRectF rectMm;  // a line runs from the top left to the bottom right corner
    QString text;   // text; the bar code's human-readable line
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    int borders = BorderNone;
    double lineWidthMm = 0.2;
    QString modules;  // bar code; empty when its data could not be encoded
    bool showText = true;
    QImage image;
    bool keepAspect = true;
};

struct ReportPage {
    QSizeF sizeMm;
    QList<PageItem> items;
};

class PreparedReport {
public:
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    // Adds the pages of another report after these (a card's back after its front).
    void append(const PreparedReport& other) { pages.append(other.pages); }

    void save(const QString& path) const;            // throws ReportError
    static PreparedReport load(const QString& path);  // throws ReportError
};

// Paints one page on any device (screen, image, printer, PDF), the page's top
// left corner at the painter's origin, converting millimetres with the
// device's resolution.
void paintReportPage(QPainter& painter, const ReportPage& page);

// The page as an image of the given resolution, white behind.
QImage reportPageImage(const ReportPage& page, int dotsPerInch);

} // namespace shelvar
