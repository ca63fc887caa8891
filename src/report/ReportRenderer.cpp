/*
 * Turns a ReportTemplate and optional data rows into a PreparedReport of positioned page items.
 * Work runs in three stages. The constructor compiles every band: a Compiler parses each text into
 * Segments and picture sources are resolved, so unknown names fail before any page exists.
 * planPages then splits the rows into pages against the usable height, and render places each
 * page's bands. evaluate fills the Segments from a Context that names the row, the page and the
 * rows a count or sum covers. Sums are cached per field and span, and bar codes that depend on no
 * row are encoded once at compile time.
 */
#include "report/ReportRenderer.h"

#include "db/Money.h"
#include "report/Barcode.h"
#include "report/ReportData.h"

#include <QFile>
#include <cmath>
#include <map>
#include <tuple>

namespace shelvar {

namespace {

// Slack is added to the bottom limit so that rounding in summed band heights does not push a band
// that exactly fills the page onto the next page.
constexpr double kFitSlackMm = 0.001;  // heights that add up exactly still fit

// One piece of a text with placeholders, compiled once per report.
struct Segment {
    enum class Kind { Literal, Field, Date, Time, Page, TotalPages, Line, Count, Sum, TotalCount, TotalSum };
    Kind kind = Kind::Literal;
    QString text;  // the literal, or the format of a field, date or time
    // The data source's column index for Field, Sum and TotalSum segments; -1 for every other
    // kind.
    int field = -1;
};

struct Expression {
    QList<Segment> segments;
    // Cleared by any segment other than Literal, Date or Time. Variables compile to Literal, so
    // they keep an expression fixed.
    bool fixed = true;  // the same text wherever printed, so a bar code is encoded once
};

struct CompiledObject {
    // Points into the template's band, so the template must outlive the compiled band.
    const ReportObject* object = nullptr;
    Expression expression;       // text and bar code
    BarcodePattern fixedPattern; // bar code whose data depends on no row
    QImage fixedImage;           // picture from a file or embedded
    int pictureField = -1;       // picture from a field
};

struct CompiledBand {
    const ReportBand* band = nullptr;
    QList<CompiledObject> objects;
    double height() const { return band ? band->heightMm : 0; }
};

// Where a band is being printed: the row, the page, the rows that sums cover.
struct Context {
    // row is -1 for bands not tied to a data row; [LINE#] then prints 0 and fields print nothing.
    int row = -1;
    int page = 0;
    int totalPages = 0;
    int firstRow = 0;
    int rowCount = 0;
};

// One page of the plan: which once-only bands it holds, and the contiguous span of data rows on
// it.
struct PagePlan {
    bool title = false;
    bool columnHeader = false;
    bool summary = false;
    int firstRow = 0;
    int rowCount = 0;
};

// Only these integer types are summed exactly as qint64 in sum; every other type makes the sum go
// through Money.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

class Compiler {
public:
    Compiler(const ReportDataSource* data, const QHash<QString, QVariant>& variables)
        : data_(data), variables_(variables) {}

    // Reads left to right: "[[" is a literal "[", a bracketed token is a placeholder, and
    // neighbouring literals are merged. "No. [LINE#] of [[x]" gives Literal "No. ", Line, then
    // Literal " of [x]"; the lone "]" stays literal because only "[" starts a placeholder.
    Expression compile(const QString& text, const QString& objectName) const
    {
        Expression e;
        QString literal;
        for (qsizetype i = 0; i < text.size();) {
            const QChar ch = text.at(i);
            if (ch == u'[' && i + 1 < text.size() && text.at(i + 1) == u'[') {
                literal += u'[';
                i += 2;
                continue;
            }
            if (ch != u'[') {
                literal += ch;
                ++i;
                continue;
            }
            // A placeholder may hold brackets of its own, as in [SUM([数量])].
            qsizetype end = i + 1;
            // Depth counting lets [SUM([数量])] close at its outer bracket; `end` stops at the
            // matching bracket or at the end of the text.
            for (int depth = 1; end < text.size(); ++end) {
                if (text.at(end) == u'[')
                    ++depth;
                else if (text.at(end) == u']' && --depth == 0)
                    break;
            }
            // An unclosed "[" makes the rest of the text literal, and parsing stops there.
            if (end >= text.size()) {  // no closing bracket: plain text
                literal += text.mid(i);
                break;
            }
            if (!literal.isEmpty()) {
                e.segments.append({Segment::Kind::Literal, literal, -1});
                literal.clear();
            }
            // Whitespace around the token is trimmed, so [ PAGE# ] matches too.
            Segment s = placeholder(text.mid(i + 1, end - i - 1).trimmed(), objectName);
            if (s.kind != Segment::Kind::Literal && s.kind != Segment::Kind::Date && s.kind != Segment::Kind::Time)
                e.fixed = false;
            // A variable resolves to Literal here, so it is merged into the literal before it.
            if (s.kind == Segment::Kind::Literal && !e.segments.isEmpty()
                && e.segments.last().kind == Segment::Kind::Literal)
                e.segments.last().text += s.text;
            else
                e.segments.append(s);
            i = end + 1;
        }
        if (!literal.isEmpty())
            e.segments.append({Segment::Kind::Literal, literal, -1});
        return e;
    }

    // Without a data source no field exists, so every field placeholder ends in the unknown-name
    // error.
    int field(const QString& name) const { return data_ ? data_->fieldIndex(name) : -1; }

private:
    Segment placeholder(const QString& token, const QString& objectName) const
    {
        // Keywords are compared in upper case, so page# matches PAGE#; field names go to
        // fieldIndex as written.
        const QString upper = token.toUpper();
        if (upper == QLatin1String("PAGE#"))
            return {Segment::Kind::Page, {}, -1};
        if (upper == QLatin1String("TOTALPAGES"))
            return {Segment::Kind::TotalPages, {}, -1};
        if (upper == QLatin1String("LINE#"))
            return {Segment::Kind::Line, {}, -1};
        if (upper == QLatin1String("COUNT"))
            return {Segment::Kind::Count, {}, -1};
        if (upper == QLatin1String("TOTALCOUNT"))
            return {Segment::Kind::TotalCount, {}, -1};
        for (const auto& [prefix, kind] : {std::pair{QStringLiteral("SUM("), Segment::Kind::Sum},
                                           std::pair{QStringLiteral("TOTAL("), Segment::Kind::TotalSum}}) {
            // Both SUM(name) and SUM([name]) are accepted; the name must be a field, or rendering
            // stops with the object named.
            if (upper.startsWith(prefix) && upper.endsWith(u')')) {
                QString name = token.mid(prefix.size(), token.size() - prefix.size() - 1).trimmed();
                if (name.startsWith(u'[') && name.endsWith(u']'))
                    name = name.mid(1, name.size() - 2).trimmed();
                const int f = field(name);
                if (f < 0)
                    throw unknown(name, objectName);
                return {kind, {}, f};
            }
        }

        // Text after the first colon is the format: [DATE:dd.MM.yyyy] gives a Date segment with
        // that format, and no colon selects the defaults below.
        const qsizetype colon = token.indexOf(u':');
        const QString name = colon < 0 ? token : token.left(colon).trimmed();
        const QString format = colon < 0 ? QString() : token.mid(colon + 1);
        const QString upperName = name.toUpper();
        if (upperName == QLatin1String("DATE"))
            return {Segment::Kind::Date, format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format, -1};
        if (upperName == QLatin1String("TIME"))
            return {Segment::Kind::Time, format.isEmpty() ? QStringLiteral("hh:mm:ss") : format, -1};
        // A field wins over a variable of the same name. Variables match without regard to case
        // and are turned into text once, here, through reportValueText.
        if (const int f = field(name); f >= 0)
            return {Segment::Kind::Field, format, f};
        for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return {Segment::Kind::Literal, reportValueText(it.value(), format), -1};
        throw unknown(name, objectName);
    }

    static ReportError unknown(const QString& name, const QString& objectName)
    {
        return ReportError(QStringLiteral("报表中的字段不存在: [%1] (%2)").arg(name, objectName));
    }

    const ReportDataSource* data_;
    const QHash<QString, QVariant>& variables_;
};

class Renderer {
public:
    // Every band is compiled here, so an unknown placeholder, a missing picture file or a missing
    // field throws before any page is built.
    Renderer(const ReportTemplate& t, const ReportDataSource* data, const QHash<QString, QVariant>& variables,
             QDateTime printedAt)
        : t_(t), data_(data), printedAt_(std::move(printedAt)), dataRows_(data ? data->rowCount() : 0)
    {
        const Compiler compiler(data, variables);
        title_ = compileBand(compiler, BandKind::Title);
        pageHeader_ = compileBand(compiler, BandKind::PageHeader);
        columnHeader_ = compileBand(compiler, BandKind::ColumnHeader);
        dataBand_ = compileBand(compiler, BandKind::Data);
        pageFooter_ = compileBand(compiler, BandKind::PageFooter);
        summary_ = compileBand(compiler, BandKind::Summary);
    }

    PreparedReport render()
    {
        const QList<PagePlan> plans = planPages();
        PreparedReport report;
        // Every page gets the template's oriented page size.
        const QSizeF pageSize = t_.page.orientedSizeMm();
        const QMarginsF& m = t_.page.marginsMm;
        const double columnStep = t_.page.columnWidthMm() + t_.page.columnGapMm;
        const int columns = qMax(1, t_.page.columns);
        for (int p = 0; p < plans.size(); ++p) {
            const PagePlan& plan = plans.at(p);
            ReportPage page;
            page.sizeMm = pageSize;
            // Pages are numbered from 1, and the page total is known because planning ran first.
            // The whole-report context's sums span all rows.
            Context whole{-1, p + 1, int(plans.size()), 0, dataRows_};
            double y = m.top();
            if (plan.title)
                y += place(page, title_, m.left(), y, whole);
            // The page header prints on every page; a missing band adds nothing, because place
            // returns 0.
            y += place(page, pageHeader_, m.left(), y, whole);
            if (plan.columnHeader)
                y += place(page, columnHeader_, m.left(), y, whole);
            // Rows fill columns left to right before moving down by one band height. With 2
            // columns and 5 rows, rows 0 and 1 share a line, 2 and 3 the next, and 4 stands alone.
            for (int i = 0; i < plan.rowCount; i += columns) {
                for (int c = 0; c < columns && i + c < plan.rowCount; ++c) {
                    Context row = whole;
                    row.row = plan.firstRow + i + c;
                    place(page, dataBand_, m.left() + c * columnStep, y, row);
                }
                y += dataBand_.height();
            }
            // The summary follows the last data line; y is not advanced, because nothing else is
            // placed in the flow.
            if (plan.summary)
                place(page, summary_, m.left(), y, whole);
            if (pageFooter_.band) {
                // The footer's context covers only this page's rows, so [COUNT] and SUM in a
                // footer give per-page figures. The footer is pinned above the bottom margin
                // instead of following the data.
                Context footer{-1, p + 1, int(plans.size()), plan.firstRow, plan.rowCount};
                place(page, pageFooter_, m.left(), pageSize.height() - m.bottom() - pageFooter_.height(), footer);
            }
            report.pages.append(page);
        }
        return report;
    }

private:
    CompiledBand compileBand(const Compiler& compiler, BandKind kind)
    {
        CompiledBand compiled;
        // A template without this band gives a null band, no objects and zero height.
        compiled.band = t_.band(kind);
        if (!compiled.band)
            return compiled;
        for (const ReportObject& obj : compiled.band->objects) {
            CompiledObject c;
            c.object = &obj;
            // Error messages name the object, or the band kind when the object has no name.
            const QString objectName = obj.name.isEmpty() ? bandKindName(kind) : obj.name;
            if (obj.kind == ObjectKind::Text || obj.kind == ObjectKind::Barcode)
                c.expression = compiler.compile(obj.text, objectName);
            if (obj.kind == ObjectKind::Barcode && c.expression.fixed)
                c.fixedPattern = encodeBarcode(obj.barcode, evaluate(c.expression, Context{}), obj.checkCharacter);
            if (obj.kind == ObjectKind::Picture) {
                if (obj.pictureSource == PictureSource::File) {
                    // Only a missing file throws; a file that exists but does not decode gives a
                    // null image.
                    if (!QFile::exists(obj.picturePath))
                        throw ReportError(QStringLiteral("找不到图片文件: %1 (%2)").arg(obj.picturePath, objectName));
                    c.fixedImage = QImage(obj.picturePath);
                } else if (obj.pictureSource == PictureSource::Embedded) {
                    c.fixedImage = QImage::fromData(obj.pictureData);
                } else {
                    // A field picture must name an existing field; its bytes are read row by row
                    // in place.
                    c.pictureField = compiler.field(obj.pictureField);
                    if (c.pictureField < 0)
                        throw ReportError(
                            QStringLiteral("报表中的字段不存在: [%1] (%2)").arg(obj.pictureField, objectName));
                }
            }
            compiled.objects.append(c);
        }
        return compiled;
    }

    QList<PagePlan> planPages() const
    {
        const double pageHeight = t_.page.orientedSizeMm().height();
        const double top = t_.page.marginsMm.top();
        // The lowest point a band may end at: page height less the bottom margin and the footer's
        // height, plus the slack.
        const double bottom = pageHeight - t_.page.marginsMm.bottom() - pageFooter_.height() + kFitSlackMm;
        const int columns = qMax(1, t_.page.columns);
        // Without data a data band is printed once; a band of no height prints nothing.
        const int rows = dataBand_.height() > 0 ? (data_ ? dataRows_ : 1) : 0;

        QList<PagePlan> plans;
        PagePlan plan;
        double y = 0;
        // Only the first page may hold the title. y restarts below the title and the page header.
        auto startPage = [&](bool first) {
            plan = PagePlan{};
            plan.title = first && title_.band;
            y = top + (plan.title ? title_.height() : 0) + pageHeader_.height();
        };
        startPage(true);
        // With no rows to print, the column header still goes on the first page when a data band
        // exists.
        if (rows == 0 && dataBand_.band && columnHeader_.band) {
            plan.columnHeader = true;
            y += columnHeader_.height();
        }
        for (int row = 0; row < rows;) {
            // The column header is added once per page, just before that page's first line.
            if (!plan.columnHeader && columnHeader_.band) {
                plan.columnHeader = true;
                y += columnHeader_.height();
            }
            // A page always takes at least one line, however tall.
            if (y + dataBand_.height() > bottom && plan.rowCount > 0) {
                plans.append(plan);
                startPage(false);
                continue;
            }
            // A line holds up to `columns` rows: 7 rows in 3 columns give lines of 3, 3 and 1.
            const int line = qMin(columns, rows - row);
            if (plan.rowCount == 0)
                plan.firstRow = row;
            plan.rowCount += line;
            row += line;
            y += dataBand_.height();
        }
        if (summary_.band) {
            // A summary that does not fit moves to a new page, unless the current page holds no
            // rows and no title. Then it stays and may overrun the bottom.
            if (y + summary_.height() > bottom && (plan.rowCount > 0 || plan.title)) {
                plans.append(plan);
                startPage(false);
            }
            plan.summary = true;
        }
        // The last plan is always added, so a report always has at least one page.
        plans.append(plan);
        return plans;
    }

    double place(ReportPage& page, const CompiledBand& band, double x, double y, const Context& ctx)
    {
        if (!band.band)
            return 0;
        for (const CompiledObject& c : band.objects) {
            const ReportObject& obj = *c.object;
            PageItem item;
            // Object rectangles are relative to their band and are moved to the band's place on
            // the page.
            item.rectMm = obj.rectMm.translated(x, y);
            item.lineWidthMm = obj.lineWidthMm;
            item.font = obj.font;
            switch (obj.kind) {
            case ObjectKind::Text:
                item.kind = PageItem::Kind::Text;
                item.text = evaluate(c.expression, ctx);
                item.alignment = obj.alignment;
                item.wordWrap = obj.wordWrap;
                item.borders = obj.borders;
                break;
            case ObjectKind::Barcode: {
                item.kind = PageItem::Kind::Barcode;
                const BarcodePattern pattern = c.expression.fixed
                                                   ? c.fixedPattern
                                                   : encodeBarcode(obj.barcode, evaluate(c.expression, ctx),
                                                                   obj.checkCharacter);
                item.modules = pattern.modules;
                // The item shows the text encodeBarcode returns with the pattern, not the
                // evaluated expression.
                item.text = pattern.text;
                item.showText = obj.showText;
                break;
            }
            case ObjectKind::Line:
                item.kind = PageItem::Kind::Line;
                break;
            case ObjectKind::Frame:
                item.kind = PageItem::Kind::Frame;
                break;
            case ObjectKind::Picture:
                item.kind = PageItem::Kind::Picture;
                item.keepAspect = obj.keepAspect;
                if (c.pictureField >= 0) {
                    // A field picture outside a data row, as in a header or summary, stays empty.
                    if (ctx.row >= 0 && data_)
                        item.image = QImage::fromData(data_->value(ctx.row, c.pictureField).toByteArray());
                } else {
                    item.image = c.fixedImage;
                }
                break;
            }
            page.items.append(item);
        }
        return band.height();
    }

    QString evaluate(const Expression& e, const Context& ctx)
    {
        QString out;
        for (const Segment& s : e.segments) {
            switch (s.kind) {
            case Segment::Kind::Literal:
                out += s.text;
                break;
            case Segment::Kind::Field:
                // A field outside a valid row gives empty text instead of an error.
                if (ctx.row >= 0 && data_ && ctx.row < dataRows_)
                    out += reportValueText(data_->value(ctx.row, s.field), s.text);
                break;
            case Segment::Kind::Date:
                out += printedAt().date().toString(s.text);
                break;
            case Segment::Kind::Time:
                out += printedAt().time().toString(s.text);
                break;
            case Segment::Kind::Page:
                out += QString::number(ctx.page);
                break;
            case Segment::Kind::TotalPages:
                out += QString::number(ctx.totalPages);
                break;
            case Segment::Kind::Line:
                out += QString::number(ctx.row + 1);
                break;
            case Segment::Kind::Count:
                out += QString::number(ctx.rowCount);
                break;
            case Segment::Kind::TotalCount:
                out += QString::number(dataRows_);
                break;
            case Segment::Kind::Sum:
                out += sum(s.field, ctx.firstRow, ctx.rowCount);
                break;
            case Segment::Kind::TotalSum:
                out += sum(s.field, 0, dataRows_);
                break;
            }
        }
        return out;
    }

    // Whole numbers add up as whole numbers; anything else as money, to four places.
    QString sum(int field, int first, int count)
    {
        // The key is field, first row and row count. The same TOTAL in the header of every page,
        // for example, is summed only once.
        const auto key = std::tuple{field, first, count};
        if (auto it = sums_.find(key); it != sums_.end())
            return it->second;
        bool allIntegers = true;
        qint64 integerSum = 0;
        Money moneySum;
        // The loop stops at dataRows_, so a longer span reads no further; null values are skipped.
        for (int r = first; r < first + count && r < dataRows_; ++r) {
            const QVariant v = data_->value(r, field);
            if (!v.isValid() || v.isNull())
                continue;
            if (isIntegerType(v.typeId())) {
                integerSum += v.toLongLong();
                // Integers are added to moneySum too, at 10000 units each (3 becomes 30000), so
                // the money total is complete once a non-integer turns up.
                moneySum += Money::fromUnits(v.toLongLong() * 10000);
            } else {
                allIntegers = false;
                moneySum += Money::fromVariant(v);
            }
        }
        // When every non-null value was an integer, the exact integer sum is returned; an empty
        // span gives "0".
        const QString text = allIntegers ? QString::number(integerSum) : moneySum.toString();
        sums_.emplace(key, text);
        return text;
    }

    const ReportTemplate& t_;
    const ReportDataSource* data_;
    // The window hands in the moment of printing from its clock; a template
    // that prints it without one is a fault of the caller, not a blank date.
    const QDateTime& printedAt() const
    {
        // Checked only when a Date or Time segment is evaluated, so templates without them need no
        // printing time.
        if (!printedAt_.isValid())
            throw ReportError(QStringLiteral("报表要打印日期或时间,但没有给出打印时间"));
        return printedAt_;
    }
    QDateTime printedAt_;
    int dataRows_ = 0;
    CompiledBand title_, pageHeader_, columnHeader_, dataBand_, pageFooter_, summary_;
    // sums_ lives in one Renderer, which is made per render call, so cached sums never outlast
    // their data.
    std::map<std::tuple<int, int, int>, QString> sums_;  // field, first row, row count
};

} // namespace

ReportRenderer::ReportRenderer(ReportTemplate report) : template_(std::move(report)) {}

void ReportRenderer::setVariable(const QString& name, const QVariant& value)
{
    variables_.insert(name, value);
}

PreparedReport ReportRenderer::render(const ReportDataSource* data) const
{
    // Each call builds a fresh Renderer from the stored template, variables and time, so render
    // can run again over other data.
    Renderer renderer(template_, data, variables_, printedAt_);
    return renderer.render();
}

QString reportValueText(const QVariant& value, const QString& format)
{
    // Null or invalid values give empty text whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return dt.toString(format);
        // Without a format, a date-time at midnight prints only its date.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case QMetaType::QTime:
        return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Finite doubles below 1e14 in magnitude print as money; others, infinity and NaN
        // included, print with 15 significant digits.
        if (std::isfinite(d) && std::abs(d) < 1e14)
            return Money::fromDouble(d).toString();
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QByteArray:
        return {};  // image bytes and the like have no text
    default:
        break;
    }
    // Money is not one of the built-in type ids in the switch, so it is matched by its meta type
    // here.
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toString();
    return value.toString();
}

} // namespace shelvar
