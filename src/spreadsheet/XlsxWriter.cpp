#include "spreadsheet/XlsxWriter.h"

#include <QDateTime>
#include <QFile>
#include <cmath>
#include "spreadsheet/LibXlsxWriter.h"

namespace shelvar {

namespace {

constexpr int kMaxCellText = 32767;   // Excel's limit for one cell's text
constexpr double kMaxColumnWidth = 80; // a long memo should not make a column screen-wide

// Width of a text in Excel character widths: East Asian characters take two.
double textWidth(const QString& text)
{
    double width = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
            || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
            || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2.0 : 1.0;
    }
    return width;
}

// Width of a number as Excel shows it in a general cell; whole numbers
// (most cells of a list) without building their text.
double numberWidth(double number)
{
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        double width = number < 0 ? 2 : 1;
        for (double n = std::fabs(number); n >= 10; n /= 10)
            ++width;
        return width;
    }
    return double(QString::number(number, 'g', 15).size());
}

lxw_datetime toLxw(const QDateTime& at)
{
    lxw_datetime dt;
    dt.year = at.date().year();
    dt.month = at.date().month();
    dt.day = at.date().day();
    dt.hour = at.time().hour();
    dt.min = at.time().minute();
    dt.sec = at.time().second() + at.time().msec() / 1000.0;
    return dt;
}

} // namespace

XlsxWriter::XlsxWriter(const QString& path, const QString& sheetName) : path_(path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // Rows go to a temporary file as they are written, so memory stays flat
    // however many rows there are (every row is written once, in order).
    try {
        lib_ = &libxlsxwriter();
    } catch (const std::runtime_error& e) {
        error_ = QStringLiteral("libxlsxwriter: ") + QString::fromStdString(e.what());
        return;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    workbook_ = lib_->workbook_new_opt(nativePath.constData(), &options);
    if (!workbook_) {
        error_ = QStringLiteral("cannot create %1").arg(path);
        return;
    }
    sheet_ = lib_->workbook_add_worksheet(workbook_, sheetName.toUtf8().constData());
    dateFormat_ = lib_->workbook_add_format(workbook_);
    lib_->format_set_num_format(dateFormat_, "yyyy-mm-dd");
    dateTimeFormat_ = lib_->workbook_add_format(workbook_);
    lib_->format_set_num_format(dateTimeFormat_, "yyyy-mm-dd hh:mm:ss");
}

XlsxWriter::~XlsxWriter()
{
    close();
}

void XlsxWriter::widen(int column, const QString& shownText)
{
    widenTo(column, textWidth(shownText));
}

void XlsxWriter::widenTo(int column, double width)
{
    if (column >= columnWidths_.size())
        columnWidths_.resize(column + 1, 0.0);
    columnWidths_[column] = std::max(columnWidths_[column], width);
}

void XlsxWriter::writeCell(int row, int column, const QVariant& value)
{
    // A database null arrives as a null variant that still carries its column's type.
    if (value.isNull())
        return;
    lxw_error rc = LXW_NO_ERROR;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return;
    case QMetaType::Bool:
        rc = lib_->worksheet_write_boolean(sheet_, row, lxw_col_t(column), value.toBool(), nullptr);
        widen(column, value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        rc = lib_->worksheet_write_number(sheet_, row, lxw_col_t(column), number, nullptr);
        widenTo(column, numberWidth(number));
        break;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime at = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        if (!at.isValid())
            return;
        const bool hasTime = at.time() != QTime(0, 0);
        if (at.date().year() < 1900) {
            // Excel has no dates before 1900: keep them as text.
            const QString text = at.toString(hasTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                     : QStringLiteral("yyyy-MM-dd"));
            rc = lib_->worksheet_write_string(sheet_, row, lxw_col_t(column), text.toUtf8().constData(), nullptr);
            widen(column, text);
            break;
        }
        lxw_datetime dt = toLxw(at);
        rc = lib_->worksheet_write_datetime(sheet_, row, lxw_col_t(column), &dt,
                                      hasTime ? dateTimeFormat_ : dateFormat_);
        widenTo(column, hasTime ? 19 : 10);
        break;
    }
    default: {
        if (value.typeId() == QMetaType::QByteArray)
            return; // pictures and other binary values have no cell form
        QString text = value.toString();
        if (text.isEmpty())
            return;
        if (text.size() > kMaxCellText)
            text.truncate(kMaxCellText);
        rc = lib_->worksheet_write_string(sheet_, row, lxw_col_t(column), text.toUtf8().constData(), nullptr);
        // A multi-line text is as wide as its longest line.
        for (const QString& line : text.split(u'\n'))
            widen(column, line);
        break;
    }
    }
    if (rc != LXW_NO_ERROR && error_.isEmpty())
        error_ = QString::fromUtf8(lib_->lxw_strerror(rc));
}

void XlsxWriter::addRow(const QVariantList& cells)
{
    if (!sheet_)
        return;
    const int row = nextRow_++;
    for (int column = 0; column < cells.size(); ++column)
        writeCell(row, column, cells[column]);
}

void XlsxWriter::addRow(const QStringList& cells)
{
    QVariantList values;
    values.reserve(cells.size());
    for (const QString& text : cells)
        values << text;
    addRow(values);
}

bool XlsxWriter::close()
{
    if (!workbook_)
        return error_.isEmpty();
    for (int column = 0; column < columnWidths_.size(); ++column) {
        // One character of margin, as Excel's own fitting leaves.
        const double width = std::min(columnWidths_[column] + 1.0, kMaxColumnWidth);
        lib_->worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    }
    const lxw_error rc = lib_->workbook_close(workbook_);
    workbook_ = nullptr;
    sheet_ = nullptr;
    if (rc != LXW_NO_ERROR && error_.isEmpty())
        error_ = QStringLiteral("%1: %2").arg(path_, QString::fromUtf8(lib_->lxw_strerror(rc)));
    return error_.isEmpty();
}

bool writeXlsx(const QString& path, const QStringList& header, const QList<QVariantList>& rows, QString* error)
{
    XlsxWriter writer(path);
    writer.addRow(header);
    for (const QVariantList& row : rows)
        writer.addRow(row);
    const bool ok = writer.close();
    if (!ok && error)
        *error = writer.errorString();
    return ok;
}

} // namespace shelvar
