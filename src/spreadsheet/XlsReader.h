#pragma once

#include "spreadsheet/WorkbookReader.h"

namespace shelvar {

// Reads .xls (BIFF) workbooks through libfreexl, which also turns the
// workbook's code page (GBK included) into Unicode.
class XlsReader : public WorkbookReader {
public:
    static std::unique_ptr<XlsReader> open(const QString& path, QString* error);
    ~XlsReader() override;

    QStringList sheetNames() const override { return sheetNames_; }
    // libfreexl does not tell which sheet was active when saved: the first one serves.
    int activeSheetIndex() const override { return 0; }
    bool readSheet(int index, SheetData* sheet, QString* error = nullptr) override;
    using WorkbookReader::readSheet;

private:
    XlsReader() = default;

    const void* handle_ = nullptr;
    QStringList sheetNames_;
};

} // namespace shelvar
