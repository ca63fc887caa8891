/*
 * Saves, loads and paints prepared reports. save walks pages and items into the CBOR layout,
 * writing only the keys each kind uses and storing each distinct picture once as PNG, referenced
 * by index. load reverses this, checks format, version and kind, and fills any key an item lacks
 * with the PageItem default. Painting converts every millimetre rectangle through the device's
 * logical resolution, so a page paints alike on screen, printer and image. reportPageImage sets
 * the image's resolution to make that hold.
 */
#include "report/PreparedReport.h"

#include "report/Barcode.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QFile>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSaveFile>

namespace shelvar {

namespace {

// Written as "format" and required on load; a file whose root lacks it is refused.
const QString kFormat = QStringLiteral("shelvar-prepared-report");
// Load accepts files at or below this version, and files with no version, which read as 0.
constexpr int kVersion = 1;
// Inset of text from the left and right of its box, in millimetres.
constexpr double kTextPaddingMm = 0.5;

QCborArray rectToCbor(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QRectF rectFromCbor(const QCborValue& v)
{
    const QCborArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

QCborArray fontToCbor(const ReportFont& f)
{
    return {f.family, f.pointSize, f.bold, f.italic, f.underline};
}

// A missing family or size keeps ReportFont's default; missing style flags read as false.
ReportFont fontFromCbor(const QCborValue& v)
{
    const QCborArray a = v.toArray();
    ReportFont f;
    f.family = a.at(0).toString(f.family);
    f.pointSize = a.at(1).toDouble(f.pointSize);
    f.bold = a.at(2).toBool();
    f.italic = a.at(3).toBool();
    f.underline = a.at(4).toBool();
    return f;
}

// PNG keeps pictures lossless; load decodes the same bytes with QImage::fromData.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Converts millimetres on the page to the painter's device units.
struct MmScale {
    double x;
    double y;
    explicit MmScale(const QPaintDevice* device)
        : x(device->logicalDpiX() / 25.4), y(device->logicalDpiY() / 25.4) {}
    QRectF rect(const QRectF& mm) const { return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y); }
    QPointF point(const QPointF& mm) const { return QPointF(mm.x() * x, mm.y() * y); }
};

// BorderAll draws one rectangle; any other mix draws one line for each side flag that is set.
void drawBorders(QPainter& p, const QRectF& r, int borders)
{
    if (borders == BorderAll) {
        p.drawRect(r);
        return;
    }
    if (borders & BorderLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (borders & BorderTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (borders & BorderRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (borders & BorderBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintItem(QPainter& p, const PageItem& item, const MmScale& mm)
{
    const QRectF r = mm.rect(item.rectMm);
    // Line width uses the horizontal factor only, whatever the direction of the line.
    const QPen pen(Qt::black, item.lineWidthMm * mm.x);
    switch (item.kind) {
    case PageItem::Kind::Text: {
        if (!item.text.isEmpty()) {
            p.setFont(item.font.toQFont());
            p.setPen(Qt::black);
            // Padding narrows the box only horizontally; vertical placement is left to the
            // alignment flags.
            const double pad = kTextPaddingMm * mm.x;
            const int flags = int(item.alignment) | (item.wordWrap ? Qt::TextWordWrap : 0);
            p.drawText(r.adjusted(pad, 0, -pad, 0), flags, item.text);
        }
        if (item.borders != BorderNone) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            drawBorders(p, r, item.borders);
        }
        break;
    }
    case PageItem::Kind::Line:
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case PageItem::Kind::Frame:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    case PageItem::Kind::Picture: {
        if (item.image.isNull())
            break;
        QRectF target = r;
        if (item.keepAspect) {
            // Keeping the aspect, a 200×100 image in a 20×20 mm box fits as 20×10 mm, centred,
            // with 5 mm free above and below.
            const QSizeF fitted = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(0, 0), fitted);
            target.moveCenter(r.center());
        }
        p.drawImage(target, item.image);
        break;
    }
    case PageItem::Kind::Barcode:
        // The bar code is painted from the modules stored when the report was prepared, not
        // encoded again. Empty modules make an invalid pattern, drawn as a frame with the text.
        paintBarcode(p, r, BarcodePattern{item.modules, item.text, {}}, item.showText, item.font.toQFont());
        break;
    }
}

} // namespace

void paintReportPage(QPainter& painter, const ReportPage& page)
{
    // The scale is taken from the device once per page. save/restore stops the pens, brushes and
    // fonts set by items from reaching the caller.
    const MmScale mm(painter.device());
    painter.save();
    for (const PageItem& item : page.items)
        paintItem(painter, item, mm);
    painter.restore();
}

QImage reportPageImage(const ReportPage& page, int dotsPerInch)
{
    const double pxPerMm = dotsPerInch / 25.4;
    // Pixel size follows the page size; for example, 210 mm at 96 dpi is 210 × 3.78 ≈ 794 pixels.
    QImage image(qRound(page.sizeMm.width() * pxPerMm), qRound(page.sizeMm.height() * pxPerMm),
                 QImage::Format_RGB32);
    // 96 dpi is 96 / 0.0254 ≈ 3780 dots per metre. Setting this gives the painter a logical dpi
    // that matches, so MmScale uses the same pixels per millimetre as the image size.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    // RGB32 pixels start undefined, so the page is made white before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, page);
    return image;
}

void PreparedReport::save(const QString& path) const
{
    QCborArray images;
    // Copies of a QImage share its cache key, so a picture repeated on every row is stored once
    // and each item records its index.
    QHash<qint64, int> imageIndex;  // one copy of a picture repeated on every row
    QCborArray pagesCbor;
    for (const ReportPage& page : pages) {
        QCborArray items;
        for (const PageItem& item : page.items) {
            QCborMap m;
            m.insert(QStringLiteral("k"), int(item.kind));
            m.insert(QStringLiteral("r"), rectToCbor(item.rectMm));
            switch (item.kind) {
            case PageItem::Kind::Text:
                m.insert(QStringLiteral("t"), item.text);
                m.insert(QStringLiteral("f"), fontToCbor(item.font));
                m.insert(QStringLiteral("a"), int(item.alignment));
                m.insert(QStringLiteral("ww"), item.wordWrap);
                m.insert(QStringLiteral("b"), item.borders);
                m.insert(QStringLiteral("lw"), item.lineWidthMm);
                break;
            case PageItem::Kind::Line:
            case PageItem::Kind::Frame:
                m.insert(QStringLiteral("lw"), item.lineWidthMm);
                break;
            case PageItem::Kind::Picture: {
                // -1 marks a picture item with no image; load turns it back into a null image.
                int index = -1;
                if (!item.image.isNull()) {
                    index = imageIndex.value(item.image.cacheKey(), -1);
                    if (index < 0) {
                        index = int(images.size());
                        images.append(pngBytes(item.image));
                        imageIndex.insert(item.image.cacheKey(), index);
                    }
                }
                m.insert(QStringLiteral("img"), index);
                m.insert(QStringLiteral("ka"), item.keepAspect);
                break;
            }
            case PageItem::Kind::Barcode:
                m.insert(QStringLiteral("t"), item.text);
                m.insert(QStringLiteral("f"), fontToCbor(item.font));
                m.insert(QStringLiteral("m"), item.modules);
                m.insert(QStringLiteral("st"), item.showText);
                break;
            }
            items.append(m);
        }
        QCborMap pageCbor;
        pageCbor.insert(QStringLiteral("size"), QCborArray{page.sizeMm.width(), page.sizeMm.height()});
        pageCbor.insert(QStringLiteral("items"), items);
        pagesCbor.append(pageCbor);
    }
    QCborMap root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("images"), images);
    root.insert(QStringLiteral("pages"), pagesCbor);

    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(root.toCborValue().toCbor()) < 0 || !file.commit())
        throw ReportError(QStringLiteral("无法保存报表文件: %1 (%2)").arg(path, file.errorString()));
}

PreparedReport PreparedReport::load(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw ReportError(QStringLiteral("找不到报表文件: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法打开报表文件: %1 (%2)").arg(path, file.errorString()));
    QCborParserError parseError;
    const QCborValue rootValue = QCborValue::fromCbor(file.readAll(), &parseError);
    const QCborMap root = rootValue.toMap();
    // A root that is not a map converts to an empty map, so it fails the format check just as bad
    // CBOR does.
    if (parseError.error != QCborError::NoError || root.value(QStringLiteral("format")).toString() != kFormat)
        throw ReportError(QStringLiteral("报表文件格式错误: %1 (不是已生成的报表)").arg(path));
    if (root.value(QStringLiteral("version")).toInteger() > kVersion)
        throw ReportError(QStringLiteral("报表文件格式错误: %1 (版本太新)").arg(path));

    QList<QImage> images;
    // Images are decoded in order, so their list positions match the indices stored under "img".
    for (const QCborValue v : root.value(QStringLiteral("images")).toArray())
        images.append(QImage::fromData(v.toByteArray(), "PNG"));

    PreparedReport report;
    for (const QCborValue pv : root.value(QStringLiteral("pages")).toArray()) {
        const QCborMap pm = pv.toMap();
        ReportPage page;
        const QCborArray size = pm.value(QStringLiteral("size")).toArray();
        page.sizeMm = QSizeF(size.at(0).toDouble(), size.at(1).toDouble());
        for (const QCborValue iv : pm.value(QStringLiteral("items")).toArray()) {
            const QCborMap m = iv.toMap();
            PageItem item;
            const qint64 kind = m.value(QStringLiteral("k")).toInteger();
            // Kinds are 0..4; any other number stops the load rather than yielding an undefined
            // enum value.
            if (kind < 0 || kind > int(PageItem::Kind::Barcode))
                throw ReportError(QStringLiteral("报表文件格式错误: %1 (未知的对象)").arg(path));
            item.kind = PageItem::Kind(kind);
            item.rectMm = rectFromCbor(m.value(QStringLiteral("r")));
            // Every key is read whatever the kind. A missing key gives the default passed here or
            // the PageItem default; show text and keep aspect both default to true.
            item.text = m.value(QStringLiteral("t")).toString();
            if (m.contains(QStringLiteral("f")))
                item.font = fontFromCbor(m.value(QStringLiteral("f")));
            item.alignment = Qt::Alignment(int(m.value(QStringLiteral("a")).toInteger(int(item.alignment))));
            item.wordWrap = m.value(QStringLiteral("ww")).toBool();
            item.borders = int(m.value(QStringLiteral("b")).toInteger());
            item.lineWidthMm = m.value(QStringLiteral("lw")).toDouble(item.lineWidthMm);
            item.modules = m.value(QStringLiteral("m")).toString();
            item.showText = m.value(QStringLiteral("st")).toBool(true);
            // QList::value returns a null image for -1 or any index past the end of the list.
            item.image = images.value(int(m.value(QStringLiteral("img")).toInteger(-1)));
            item.keepAspect = m.value(QStringLiteral("ka")).toBool(true);
            page.items.append(item);
        }
        report.pages.append(page);
    }
    return report;
}

} // namespace shelvar
