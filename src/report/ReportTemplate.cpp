/*
 * Converts report templates between the in-memory model and the JSON file format, and implements
 * the model's small helpers for fonts, page geometry and band lookup. Each enum type has one name
 * table, and both writing and reading use it, so both sides spell values the same way. Reading
 * throws ReportError, naming the origin, on unparsable JSON, a wrong format marker, a version
 * newer than kVersion, an unknown enum name or a repeated band kind. Writing leaves out optional
 * keys that hold their defaults, and reading fills missing keys with those same defaults. load
 * feeds a file's bytes to fromJson, and save writes toJson's output.
 */
#include "report/ReportTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace shelvar {

namespace {

// fromJson requires this exact value under "format", and toJson writes it there.
const QString kFormat = QStringLiteral("shelvar-report");
// Files whose version is larger are rejected; a smaller or missing version (toInt gives 0) is
// accepted.
constexpr int kVersion = 1;

// Pairs an enum value with its JSON spelling; nameOf searches a table by value and valueOf by
// name.
template <class E>
struct NamedValue {
    E value;
    const char* name;
};

constexpr NamedValue<BandKind> kBandNames[] = {
    {BandKind::Title, "title"},           {BandKind::PageHeader, "pageHeader"},
    {BandKind::ColumnHeader, "columnHeader"}, {BandKind::Data, "data"},
    {BandKind::PageFooter, "pageFooter"}, {BandKind::Summary, "summary"},
};
constexpr NamedValue<ObjectKind> kObjectNames[] = {
    {ObjectKind::Text, "text"}, {ObjectKind::Barcode, "barcode"}, {ObjectKind::Line, "line"},
    {ObjectKind::Frame, "frame"}, {ObjectKind::Picture, "picture"},
};
constexpr NamedValue<BarcodeKind> kBarcodeNames[] = {
    {BarcodeKind::Code39, "code39"}, {BarcodeKind::Code128A, "code128a"}, {BarcodeKind::Code128, "code128"},
};
constexpr NamedValue<PictureSource> kPictureNames[] = {
    {PictureSource::File, "file"}, {PictureSource::Field, "field"}, {PictureSource::Embedded, "embedded"},
};
// The values are bit flags, and this order (left, top, right, bottom) is the order in which
// objectToJson writes a text object's borders.
constexpr NamedValue<int> kBorderNames[] = {
    {BorderLeft, "left"}, {BorderTop, "top"}, {BorderRight, "right"}, {BorderBottom, "bottom"},
};

// Linear search of the table; a value that is not in the table gives an empty string.
template <class E, size_t N>
QString nameOf(const NamedValue<E> (&table)[N], E value)
{
    for (const auto& entry : table)
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    return {};
}

// Reads a named value; a missing key gives the fallback, an unknown name is an error.
template <class E, size_t N>
E valueOf(const NamedValue<E> (&table)[N], const QJsonValue& json, E fallback, const QString& origin)
{
    // Only an absent key or JSON null counts as missing; any other present value goes through the
    // name search.
    if (json.isUndefined() || json.isNull())
        return fallback;
    const QString name = json.toString();
    for (const auto& entry : table)
        if (name == QLatin1String(entry.name))
            return entry.value;
    throw ReportError(QStringLiteral("报表文件格式错误: %1 (未知的值 \"%2\")").arg(origin, name));
}

// A rectangle is stored as [x, y, width, height] in millimetres.
QJsonArray rectToJson(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// QJsonArray::at returns Undefined out of range, so a missing or short array gives zeros for the
// absent entries.
QRectF rectFromJson(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

// Family and size are always written; a style flag is written only when set, because fontFromJson
// reads an absent flag as false.
QJsonObject fontToJson(const ReportFont& f)
{
    QJsonObject o{{"family", f.family}, {"size", f.pointSize}};
    if (f.bold)
        o["bold"] = true;
    if (f.italic)
        o["italic"] = true;
    if (f.underline)
        o["underline"] = true;
    return o;
}

// A non-object gives ReportFont's defaults, and a missing family or size keeps the default value.
ReportFont fontFromJson(const QJsonValue& v)
{
    ReportFont f;
    if (!v.isObject())
        return f;
    const QJsonObject o = v.toObject();
    f.family = o.value("family").toString(f.family);
    f.pointSize = o.value("size").toDouble(f.pointSize);
    f.bold = o.value("bold").toBool();
    f.italic = o.value("italic").toBool();
    f.underline = o.value("underline").toBool();
    return f;
}

// The first flag found in the order center, right, justify wins; otherwise the alignment is
// "left".
QString horizontalName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

// Neither top nor bottom is written as "center", which matches ReportObject's default
// AlignVCenter.
QString verticalName(Qt::Alignment a)
{
    if (a & Qt::AlignTop)
        return QStringLiteral("top");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("center");
}

// Unknown spellings fall back to left and vertical center instead of throwing, unlike valueOf.
Qt::Alignment alignmentFromJson(const QJsonObject& o)
{
    const QString h = o.value("align").toString(QStringLiteral("left"));
    const QString v = o.value("valign").toString(QStringLiteral("center"));
    Qt::Alignment a = h == QLatin1String("center")    ? Qt::AlignHCenter
                      : h == QLatin1String("right")   ? Qt::AlignRight
                      : h == QLatin1String("justify") ? Qt::AlignJustify
                                                      : Qt::AlignLeft;
    a |= v == QLatin1String("top") ? Qt::AlignTop : v == QLatin1String("bottom") ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

// kind and rect are always written. lineWidth is always written for lines and frames; for other
// kinds it is written only when it differs from the 0.2 mm default. For example, a text object
// with 0.3 mm borders writes the key, and one with 0.2 mm does not.
QJsonObject objectToJson(const ReportObject& obj)
{
    QJsonObject o{{"kind", nameOf(kObjectNames, obj.kind)}, {"rect", rectToJson(obj.rectMm)}};
    if (!obj.name.isEmpty())
        o["name"] = obj.name;
    if (obj.kind == ObjectKind::Line || obj.kind == ObjectKind::Frame || obj.lineWidthMm != ReportObject{}.lineWidthMm)
        o["lineWidth"] = obj.lineWidthMm;
    switch (obj.kind) {
    case ObjectKind::Text: {
        o["text"] = obj.text;
        o["font"] = fontToJson(obj.font);
        o["align"] = horizontalName(obj.alignment);
        o["valign"] = verticalName(obj.alignment);
        // For example, borders = BorderLeft | BorderBottom (9) writes ["left", "bottom"]; with no
        // borders the key is omitted.
        QJsonArray borders;
        for (const auto& side : kBorderNames)
            if (obj.borders & side.value)
                borders.append(QString::fromLatin1(side.name));
        if (!borders.isEmpty())
            o["borders"] = borders;
        if (obj.wordWrap)
            o["wordWrap"] = true;
        break;
    }
    case ObjectKind::Barcode:
        o["type"] = nameOf(kBarcodeNames, obj.barcode);
        o["data"] = obj.text;
        o["checkCharacter"] = obj.checkCharacter;
        o["showText"] = obj.showText;
        o["font"] = fontToJson(obj.font);
        break;
    case ObjectKind::Line:
    case ObjectKind::Frame:
        break;
    case ObjectKind::Picture:
        o["source"] = nameOf(kPictureNames, obj.pictureSource);
        // Only the key for the chosen source is written; embedded image bytes are stored as Base64
        // text.
        if (obj.pictureSource == PictureSource::File)
            o["path"] = obj.picturePath;
        else if (obj.pictureSource == PictureSource::Field)
            o["field"] = obj.pictureField;
        else
            o["data"] = QString::fromLatin1(obj.pictureData.toBase64());
        o["keepAspect"] = obj.keepAspect;
        break;
    }
    return o;
}

// A missing kind reads as text; keys that belong to other kinds are ignored.
ReportObject objectFromJson(const QJsonObject& o, const QString& origin)
{
    ReportObject obj;
    obj.kind = valueOf(kObjectNames, o.value("kind"), ObjectKind::Text, origin);
    obj.name = o.value("name").toString();
    obj.rectMm = rectFromJson(o.value("rect"));
    obj.lineWidthMm = o.value("lineWidth").toDouble(obj.lineWidthMm);
    switch (obj.kind) {
    case ObjectKind::Text:
        obj.text = o.value("text").toString();
        obj.font = fontFromJson(o.value("font"));
        obj.alignment = alignmentFromJson(o);
        // Each listed side ORs in its flag, and an unknown side name throws. A missing key leaves
        // BorderNone.
        for (const QJsonValue side : o.value("borders").toArray())
            obj.borders |= valueOf(kBorderNames, side, 0, origin);
        obj.wordWrap = o.value("wordWrap").toBool();
        break;
    case ObjectKind::Barcode:
        obj.barcode = valueOf(kBarcodeNames, o.value("type"), BarcodeKind::Code128A, origin);
        obj.text = o.value("data").toString();
        // checkCharacter, showText and keepAspect default to true when absent, matching the
        // struct's defaults.
        obj.checkCharacter = o.value("checkCharacter").toBool(true);
        obj.showText = o.value("showText").toBool(true);
        obj.font = fontFromJson(o.value("font"));
        break;
    case ObjectKind::Line:
    case ObjectKind::Frame:
        break;
    case ObjectKind::Picture:
        obj.pictureSource = valueOf(kPictureNames, o.value("source"), PictureSource::File, origin);
        obj.picturePath = o.value("path").toString();
        obj.pictureField = o.value("field").toString();
        // All three picture fields are read whatever the source, and missing keys leave them
        // empty.
        obj.pictureData = QByteArray::fromBase64(o.value("data").toString().toLatin1());
        obj.keepAspect = o.value("keepAspect").toBool(true);
        break;
    }
    return obj;
}

} // namespace

// A stored size of zero or less is replaced by 10 points.
QFont ReportFont::toQFont() const
{
    QFont f(family);
    f.setPointSizeF(pointSize > 0 ? pointSize : 10);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QSizeF PageSetup::orientedSizeMm() const
{
    return orientation == QPageLayout::Landscape ? sizeMm.transposed() : sizeMm;
}

// Columns below 1 count as 1. Example: A4 portrait with 10 mm margins has 190 mm printable; 3
// columns with a 5 mm gap give (190 − 2·5) / 3 = 60 mm.
double PageSetup::columnWidthMm() const
{
    const int n = qMax(1, columns);
    const double printable = orientedSizeMm().width() - marginsMm.left() - marginsMm.right();
    return (printable - columnGapMm * (n - 1)) / n;
}

// Returns the first band of that kind, or nullptr. Callers rely on there being at most one band
// per kind.
const ReportBand* ReportTemplate::band(BandKind kind) const
{
    for (const ReportBand& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// An existing band is returned unchanged, even if its height differs from heightMm. The returned
// reference points into bands, so it should not be kept across later changes to that list.
ReportBand& ReportTemplate::addBand(BandKind kind, double heightMm)
{
    for (ReportBand& b : bands)
        if (b.kind == kind)
            return b;
    bands.append(ReportBand{kind, heightMm, {}});
    return bands.last();
}

QString bandKindName(BandKind kind)
{
    return nameOf(kBandNames, kind);
}

// The paper size is written as named, before orientation, and orientation is written separately.
// Bands are written in list order.
QByteArray ReportTemplate::toJson() const
{
    const QMarginsF& m = page.marginsMm;
    QJsonObject pageJson{
        {"width", page.sizeMm.width()},
        {"height", page.sizeMm.height()},
        {"orientation", page.orientation == QPageLayout::Landscape ? "landscape" : "portrait"},
        {"margins", QJsonArray{m.left(), m.top(), m.right(), m.bottom()}},
        {"columns", page.columns},
        {"columnGap", page.columnGapMm},
    };
    QJsonArray bandsJson;
    for (const ReportBand& b : bands) {
        QJsonArray objects;
        for (const ReportObject& obj : b.objects)
            objects.append(objectToJson(obj));
        bandsJson.append(QJsonObject{{"kind", bandKindName(b.kind)}, {"height", b.heightMm}, {"objects", objects}});
    }
    const QJsonObject root{
        {"format", kFormat}, {"version", kVersion}, {"title", title}, {"page", pageJson}, {"bands", bandsJson},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Parses the JSON, checks the format marker and the version, then reads the page and the bands. A
// missing width or height defaults to A4's 210 × 297. Margins are replaced only when exactly four
// values are given; otherwise PageSetup's 10 mm defaults stay. columns is raised to at least 1.
ReportTemplate ReportTemplate::fromJson(const QByteArray& json, const QString& origin)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull() || !doc.isObject())
        throw ReportError(QStringLiteral("报表文件格式错误: %1 (%2)").arg(origin, parseError.errorString()));
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != kFormat)
        throw ReportError(QStringLiteral("报表文件格式错误: %1 (不是报表模板)").arg(origin));
    if (root.value("version").toInt() > kVersion)
        throw ReportError(QStringLiteral("报表文件格式错误: %1 (版本 %2 太新)").arg(origin).arg(root.value("version").toInt()));

    ReportTemplate t;
    t.title = root.value("title").toString();
    const QJsonObject p = root.value("page").toObject();
    t.page.sizeMm = QSizeF(p.value("width").toDouble(210), p.value("height").toDouble(297));
    t.page.orientation = p.value("orientation").toString() == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                         : QPageLayout::Portrait;
    const QJsonArray m = p.value("margins").toArray();
    if (m.size() == 4)
        t.page.marginsMm = QMarginsF(m.at(0).toDouble(), m.at(1).toDouble(), m.at(2).toDouble(), m.at(3).toDouble());
    t.page.columns = qMax(1, p.value("columns").toInt(1));
    t.page.columnGapMm = p.value("columnGap").toDouble(0);

    for (const QJsonValue bv : root.value("bands").toArray()) {
        const QJsonObject bo = bv.toObject();
        ReportBand band;
        // A missing kind reads as data. The lookup covers only the bands already read, so the
        // second band of any kind throws.
        band.kind = valueOf(kBandNames, bo.value("kind"), BandKind::Data, origin);
        if (t.band(band.kind))
            throw ReportError(QStringLiteral("报表文件格式错误: %1 (%2 出现两次)").arg(origin, bandKindName(band.kind)));
        // A missing height keeps ReportBand's default of 5 mm.
        band.heightMm = bo.value("height").toDouble(band.heightMm);
        for (const QJsonValue ov : bo.value("objects").toArray())
            band.objects.append(objectFromJson(ov.toObject(), origin));
        t.bands.append(band);
    }
    return t;
}

// A missing file and a file that cannot be opened get separate messages. The path is passed on as
// the origin for parse errors.
ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw ReportError(QStringLiteral("找不到报表文件: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法打开报表文件: %1 (%2)").arg(path, file.errorString()));
    return fromJson(file.readAll(), path);
}

// QSaveFile replaces the target only on a successful commit, so a failed save leaves the existing
// file as it was.
void ReportTemplate::save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit())
        throw ReportError(QStringLiteral("无法保存报表文件: %1 (%2)").arg(path, file.errorString()));
}

} // namespace shelvar
