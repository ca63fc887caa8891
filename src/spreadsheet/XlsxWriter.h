#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace shelvar {

struct LibXlsxWriter;

// Writes one worksheet of typed cells into a new .xlsx file, row by row:
// numbers as numbers, booleans as booleans, QDate/QDateTime as Excel dates
// ("yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" when the time is not midnight),
// everything else as text, and null or empty values as empty cells. The
// columns are fitted to their widest content when the file is closed. Rows
// are streamed to disk as they come (libxlsxwriter's constant-memory mode).
class XlsxWriter {
public:
    explicit XlsxWriter(const QString& path, const QString& sheetName = QStringLiteral("Sheet1"));
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Writes the next row (the first call writes row 1).
    void addRow(const QVariantList& cells);
    void addRow(const QStringList& cells);
    int rowsWritten() const { return nextRow_; }

    // Finishes the file; false with errorString() set when it cannot be written.
    bool close();
    QString errorString() const { return error_; }

private:
    void writeCell(int row, int column, const QVariant& value);
    void widen(int column, const QString& shownText);
    void widenTo(int column, double width);

    QString path_;
    const LibXlsxWriter* lib_ = nullptr;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* dateFormat_ = nullptr;
    lxw_format* dateTimeFormat_ = nullptr;
    int nextRow_ = 0;
    QList<double> columnWidths_; // in character widths
    QString error_;
};

// Convenience: a header row, then the rows.
bool writeXlsx(const QString& path, const QStringList& header, const QList<QVariantList>& rows,
               QString* error = nullptr);

} // namespace shelvar
