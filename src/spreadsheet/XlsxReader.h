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
    static std::unique_ptr<XlsxReader> open(const QString& path, QString* error);

    QStringList sheetNames() const override { return sheetNames_; }
    int activeSheetIndex() const override { return activeSheet_; }
    bool readSheet(int index, SheetData* sheet, QString* error = nullptr) override;
    using WorkbookReader::readSheet;

private:
    explicit XlsxReader(const QString& path) : path_(path) {}
    bool load(QString* error);
    bool readPart(const QString& name, QByteArray* data, QString* error) const;
    void loadWorkbook(const QByteArray& xml);
    void loadRelationships(const QByteArray& xml);
    void loadSharedStrings(const QByteArray& xml);
    void loadStyles(const QByteArray& xml);

    NumberFormatDateKind dateKindOfStyle(int styleIndex) const;

    QString path_;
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
