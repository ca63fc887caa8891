/*
 * Holds a report template being edited, together with the bytes it was loaded from and a modified
 * flag. Each editing call changes report_ and sets modified_ only when something actually changes.
 * Until then bytes() returns the loaded bytes untouched, so opening and saving an unchanged design
 * writes the same file. Objects are addressed by band index and list index. fieldNames and
 * sampleData scan object texts for placeholders, so a preview can render with a made-up row.
 */
#include "report/ReportDesign.h"

#include "report/ReportRenderer.h"

#include <QFile>
#include <QSaveFile>

namespace shelvar {

namespace {

// Prefix for generated object names, which uniqueName numbers.
const char* baseName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return "Memo";
    case ObjectKind::Barcode: return "Barcode";
    case ObjectKind::Line: return "Line";
    case ObjectKind::Frame: return "Frame";
    case ObjectKind::Picture: return "Picture";
    }
    return "Object";
}

// The placeholders of a text: field names, and the names inside SUM() and TOTAL().
void collectFields(const QString& text, QStringList& fields, QStringList& summed)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'[')
            continue;
        // "[[" is an escaped bracket: both characters are skipped and no placeholder starts there.
        if (i + 1 < text.size() && text.at(i + 1) == u'[') {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // Brackets may nest, so "[SUM([金额])]" ends at its last ']'.
        for (int depth = 1; end < text.size(); ++end) {
            if (text.at(end) == u'[')
                ++depth;
            else if (text.at(end) == u']' && --depth == 0)
                break;
        }
        // An unclosed bracket ends the scan, and later placeholders in the text are not collected.
        if (end >= text.size())
            return;
        const QString token = text.mid(i + 1, end - i - 1).trimmed();
        i = end;
        const QString upper = token.toUpper();
        // Built-in placeholders are not fields.
        if (upper == QLatin1String("PAGE#") || upper == QLatin1String("TOTALPAGES") || upper == QLatin1String("LINE#")
            || upper == QLatin1String("COUNT") || upper == QLatin1String("TOTALCOUNT"))
            continue;
        bool aggregate = false;
        for (const QString& prefix : {QStringLiteral("SUM("), QStringLiteral("TOTAL(")}) {
            if (upper.startsWith(prefix) && upper.endsWith(u')')) {
                // Inner brackets are stripped, so "SUM([price])" yields "price", which is added to
                // both fields and summed.
                QString name = token.mid(prefix.size(), token.size() - prefix.size() - 1).trimmed();
                if (name.startsWith(u'[') && name.endsWith(u']'))
                    name = name.mid(1, name.size() - 2).trimmed();
                if (!fields.contains(name))
                    fields << name;
                if (!summed.contains(name))
                    summed << name;
                aggregate = true;
            }
        }
        if (aggregate)
            continue;
        // A format after ':' is dropped, so "[price:0.00]" yields "price".
        const QString name = token.section(u':', 0, 0).trimmed();
        const QString upperName = name.toUpper();
        if (upperName == QLatin1String("DATE") || upperName == QLatin1String("TIME") || name.isEmpty())
            continue;
        if (!fields.contains(name))
            fields << name;
    }
}

} // namespace

ReportDesign::ReportDesign()
{
    // A new design starts with one data band 10 mm high.
    report_.addBand(BandKind::Data, 10);
}

ReportDesign ReportDesign::open(const QString& path)
{
    ReportDesign design;
    design.path_ = path;
    QFile file(path);
    // A path with no file yet gives a fresh design that will later be saved there.
    if (!file.exists())
        return design;
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法打开报表文件: %1 (%2)").arg(path, file.errorString()));
    // Kept so that a design left unmodified saves its original bytes unchanged.
    design.original_ = file.readAll();
    design.report_ = ReportTemplate::fromJson(design.original_, path);
    return design;
}

QString ReportDesign::uniqueName(ObjectKind kind) const
{
    const QString base = QString::fromLatin1(baseName(kind));
    // Takes the first free number, comparing names without case: with Memo1 and memo2 present, a
    // new text gets Memo3.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        bool taken = false;
        for (const ReportBand& b : report_.bands)
            for (const ReportObject& o : b.objects)
                taken = taken || o.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
}

ObjectRef ReportDesign::addObject(int band, ObjectKind kind)
{
    ReportBand& b = report_.bands[band];
    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(kind);
    // Default height is 6 mm, or 12 for a bar code, cut to the band height but never below 1 mm;
    // in an 8 mm band a bar code is 8 mm high.
    const double height = qMax(1.0, qMin(b.heightMm, kind == ObjectKind::Barcode ? 12.0 : 6.0));
    switch (kind) {
    case ObjectKind::Text:
        o.rectMm = QRectF(0, 0, 30, height);
        o.text = o.name;
        break;
    case ObjectKind::Barcode:
        o.rectMm = QRectF(0, 0, 40, height);
        o.text = QStringLiteral("123456");
        break;
    case ObjectKind::Line:
        // A line of zero height runs horizontally, from top left to bottom right.
        o.rectMm = QRectF(0, 0, 40, 0);
        break;
    case ObjectKind::Frame:
    case ObjectKind::Picture:
        o.rectMm = QRectF(0, 0, 20, height);
        break;
    }
    b.objects.append(o);
    modified_ = true;
    // The new object is the last one in its band.
    return {band, int(b.objects.size()) - 1};
}

void ReportDesign::removeObject(ObjectRef ref)
{
    // Objects after it move down one index, so refs held to them no longer point where they did.
    report_.bands[ref.band].objects.removeAt(ref.object);
    modified_ = true;
}

const ReportObject& ReportDesign::object(ObjectRef ref) const
{
    return report_.bands.at(ref.band).objects.at(ref.object);
}

ReportObject& ReportDesign::objectRef(ObjectRef ref)
{
    return report_.bands[ref.band].objects[ref.object];
}

void ReportDesign::setObject(ObjectRef ref, const ReportObject& object)
{
    // Equal objects leave modified_ as it is, so an edit that changes nothing does not force a new
    // serialisation.
    if (this->object(ref) == object)
        return;
    objectRef(ref) = object;
    modified_ = true;
}

void ReportDesign::moveObject(ObjectRef ref, QPointF delta)
{
    ReportObject o = object(ref);
    // The top left corner is kept at or right of and below the band origin.
    o.rectMm.moveTopLeft(QPointF(qMax(0.0, o.rectMm.x() + delta.x()), qMax(0.0, o.rectMm.y() + delta.y())));
    setObject(ref, o);
}

void ReportDesign::resizeObject(ObjectRef ref, QSizeF size)
{
    ReportObject o = object(ref);
    const double minHeight = o.kind == ObjectKind::Line ? 0.0 : 1.0;
    // Lines may shrink to zero in both directions; other objects keep at least 1 mm each way.
    o.rectMm.setSize(QSizeF(qMax(o.kind == ObjectKind::Line ? 0.0 : 1.0, size.width()), qMax(minHeight, size.height())));
    setObject(ref, o);
}

void ReportDesign::setBandHeight(int band, double heightMm)
{
    // A negative height is stored as 0.
    if (report_.bands.at(band).heightMm == heightMm)
        return;
    report_.bands[band].heightMm = qMax(0.0, heightMm);
    modified_ = true;
}

int ReportDesign::addBand(BandKind kind)
{
    auto& bands = report_.bands;
    // There is only one band of each kind; asking for one that exists returns its index.
    for (int i = 0; i < bands.size(); ++i)
        if (bands.at(i).kind == kind)
            return i;
    int at = 0;
    // Bands stay ordered by BandKind value; the new band goes before the first band of a higher
    // kind.
    while (at < bands.size() && int(bands.at(at).kind) < int(kind))
        ++at;
    bands.insert(at, ReportBand{kind, 10, {}});
    modified_ = true;
    return at;
}

void ReportDesign::setPage(const PageSetup& page)
{
    if (report_.page == page)
        return;
    report_.page = page;
    modified_ = true;
}

void ReportDesign::setTitle(const QString& title)
{
    if (report_.title == title)
        return;
    report_.title = title;
    modified_ = true;
}

QByteArray ReportDesign::bytes() const
{
    // A new or edited design, or one opened from an empty file, is serialised afresh.
    return !modified_ && !original_.isEmpty() ? original_ : report_.toJson();
}

void ReportDesign::save(const QString& path)
{
    const QByteArray out = bytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) < 0 || !file.commit())
        throw ReportError(QStringLiteral("无法保存报表文件: %1 (%2)").arg(path, file.errorString()));
    // State changes only after the commit succeeds; if it throws, path, original bytes and flag
    // keep their values.
    path_ = path;
    original_ = out;
    modified_ = false;
}

QStringList ReportDesign::fieldNames() const
{
    QStringList fields, summed;
    for (const ReportBand& b : report_.bands)
        for (const ReportObject& o : b.objects) {
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode)
                collectFields(o.text, fields, summed);
            // Picture fields count as fields too, added in scan order after the placeholders
            // already seen.
            if (o.kind == ObjectKind::Picture && o.pictureSource == PictureSource::Field && !fields.contains(o.pictureField))
                fields << o.pictureField;
        }
    return fields;
}

TableDataSource ReportDesign::sampleData(bool withRow) const
{
    // Collected again only to tell text fields from picture fields and to know which fields are
    // summed.
    QStringList fields, summed;
    for (const ReportBand& b : report_.bands)
        for (const ReportObject& o : b.objects)
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode)
                collectFields(o.text, fields, summed);
    const QStringList all = fieldNames();
    TableDataSource data(all);
    if (withRow) {
        QVariantList row;
        for (const QString& f : all) {
            const bool picture = !fields.contains(f);
            // In the sample row, picture fields are null, summed fields are 1 so totals show
            // numbers, and other fields hold their own name; a field "title" prints as "title".
            row << (picture ? QVariant() : summed.contains(f) ? QVariant(1) : QVariant(f));
        }
        data.addRow(row);
    }
    return data;
}

PreparedReport ReportDesign::preview(bool withSample, const QDateTime& at) const
{
    ReportRenderer renderer(report_);
    // The print time is passed in, so a preview can show any chosen moment.
    renderer.setPrintedAt(at);
    const TableDataSource data = sampleData(withSample);
    return renderer.render(&data);
}

} // namespace shelvar
