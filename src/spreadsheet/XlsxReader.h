#pragma once

#include "spreadsheet/WorkbookReader.h"

#include <QHash>

namespace shelvar {

// How a number format shows a number: as a date, a time, both, or neither.
// Quoted text, escaped characters and [colour] sections do not count.
enum class NumberFormatDateKind { None, Date, Time, DateTime };
NumberFormatDateKind dateKindOfFormat(int formatId, const QString& formatCode);

// Reads .xlsx workbooks: a zip of XML parts, read with minizip and QXmlStreamReader.
// (QuaZip would serve too, but its copy of minizip exports the same symbols
// as the minizip that libxlsxwriter uses, and one process cannot load both.)
class XlsxReader : public WorkbookReader {
public:
    static std::unique_ptr<XlsxReader> open(const QString& path, QString* error, const ReadLimits& limits = {});

    QStringList sheetNames() const override { return sheetNames_; }
    int activeSheetIndex() const override { return activeSheet_; }
    bool readSheet(int index, SheetData* sheet, QString* error = nullptr) override;
    using WorkbookReader::readSheet;

private:
    XlsxReader(const QString& path, const ReadLimits& limits) : path_(path), limits_(limits) {}
    bool load(QString* error);
    enum class PartRead { Read, Missing, Broken };
    // Inflates one part, within the limits of one part and of all parts.
    PartRead readPart(const QString& name, QByteArray* data, QString* error);
    // Each returns false with *error set when its part is not well-formed.
    bool loadWorkbook(const QByteArray& xml, QString* error);
    bool loadRelationships(const QByteArray& xml, QString* error);
    bool loadSharedStrings(const QByteArray& xml, QString* error);
    bool loadStyles(const QByteArray& xml, QString* error);

    NumberFormatDateKind dateKindOfStyle(int styleIndex) const;
    // The value of a cell from its type, style and text; an invalid value
    // with *error set when the cell points past the shared strings.
    QVariant cellValue(const QString& type, int style, const QString& value, QString* error) const;

    QString path_;
    ReadLimits limits_;
    qint64 inflatedBytes_ = 0; // of every part read so far
    QStringList sheetNames_;
    QStringList sheetRelationIds_;
    QHash<QString, QString> relationTargets_; // relationship id → part name in the zip
    QStringList sharedStrings_;
    QList<int> styleNumberFormats_;           // cell style index → number format id
    QHash<int, QString> customFormats_;       // number format id → format code
    int activeSheet_ = 0;
    bool date1904_ = false;
};

} // namespace shelvar
