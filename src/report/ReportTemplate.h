#pragma once

// The report template model: a page, its bands and the objects placed in them.
// Plain data, so that a designer can edit it directly; every length is in
// millimetres.
//
// Templates are stored as JSON files (UTF-8), readable and hand-editable:
//
//   { "format": "shelvar-report", "version": 1, "title": "...",
//     "page": { "width": 210, "height": 297, "orientation": "portrait",
//               "margins": [left, top, right, bottom], "columns": 1, "columnGap": 0 },
//     "bands": [ { "kind": "pageHeader", "height": 12,
//                  "objects": [ { "kind": "text", "name": "Memo1", "rect": [x, y, w, h],
//                                 "text": "[DATE] [TIME]", "font": {...}, ... } ] } ] }
//
// Band kinds: title, pageHeader, columnHeader, data, pageFooter, summary.
// Object kinds: text, barcode, line, frame, picture. See ReportObject for the
// keys of each kind. A template that belongs to a window is a Qt resource
// (":/..."); the others are files under rp/.
//
// Text of text objects and data of bar codes may mix plain text with
// placeholders in square brackets:
//   [field] or [field:format]  a field of the current row (format: a QDateTime
//                              format for dates and times), or else a variable
//                              handed to the renderer
//   [DATE] [TIME]              the moment of printing ("yyyy-MM-dd", "hh:mm:ss")
//   [PAGE#] [TOTALPAGES]       page number and page count
//   [LINE#]                    number of the row in a data band (from 1)
//   [SUM(field)] [COUNT]       sum / number of rows: in a page footer those of
//                              the page, anywhere else those of the whole report
//   [TOTAL(field)] [TOTALCOUNT] always those of the whole report
//   [[                         a literal "["

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <stdexcept>

namespace shelvar {

// A template that cannot be read, or a report that cannot be prepared; the
// message is meant for the operator.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toQFont() const;
    bool operator==(const ReportFont&) const = default;
};

enum class BandKind { Title, PageHeader, ColumnHeader, Data, PageFooter, Summary };
enum class ObjectKind { Text, Barcode, Line, Frame, Picture };
// Code128A starts in code set A (characters 96..127 are reached with a shift);
// Code128 lets the encoder pick the shortest sets.
enum class BarcodeKind { Code39, Code128A, Code128 };
enum class PictureSource { File, Field, Embedded };

// Sides of a text object that get a border line (a frame object has all four).
enum BorderSide { BorderNone = 0, BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    // Relative to the band's top left corner (in a data band of a page with
    // several columns, to the column's). A line runs from the top left to the
    // bottom right corner, so a horizontal line has height 0.
    QRectF rectMm;

    // text: the contents; barcode: the data to encode (placeholders allowed)
    QString text;
    ReportFont font;  // text, and the human-readable line of a bar code
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int borders = BorderNone;
    double lineWidthMm = 0.2;  // borders, lines and frames
    bool wordWrap = false;

    BarcodeKind barcode = BarcodeKind::Code128A;
    bool checkCharacter = true;  // Code 39 only: Code 128 always carries its check character
    bool showText = true;

    PictureSource pictureSource = PictureSource::File;
    QString picturePath;     // File: a path, relative to the working folder, or ":/..."
    QString pictureField;    // Field: the field holding the image bytes
    QByteArray pictureData;  // Embedded: the image file's bytes
    bool keepAspect = true;

    bool operator==(const ReportObject&) const = default;
};

struct ReportBand {
    BandKind kind = BandKind::Data;
    double heightMm = 5;
    QList<ReportObject> objects;

    bool operator==(const ReportBand&) const = default;
};

struct PageSetup {
    QSizeF sizeMm{210, 297};  // the paper as it is named (A4 is 210 x 297), before orientation
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10};
    int columns = 1;          // labels: data bands placed across the page, then down
    double columnGapMm = 0;

    // The page as printed: width and height swapped for landscape.
    QSizeF orientedSizeMm() const;
    double columnWidthMm() const;

    bool operator==(const PageSetup&) const = default;
};

struct ReportTemplate {
    QString title;
    PageSetup page;
    QList<ReportBand> bands;  // at most one of each kind

    const ReportBand* band(BandKind kind) const;
    // The band of that kind, added with the given height when missing.
    ReportBand& addBand(BandKind kind, double heightMm);

    QByteArray toJson() const;
    // origin names the source in error messages.
    static ReportTemplate fromJson(const QByteArray& json, const QString& origin = {});  // throws ReportError
    static ReportTemplate load(const QString& path);                                    // throws ReportError
    void save(const QString& path) const;                                               // throws ReportError

    bool operator==(const ReportTemplate&) const = default;
};

QString bandKindName(BandKind kind);

} // namespace shelvar
