#pragma once

#include "spreadsheet/WorkbookReader.h"

namespace shelvar {

// Reads .xls (BIFF) workbooks through libfreexl, which also turns the
// workbook's code page (GBK included) into Unicode. libfreexl is not safe
// against broken files: files from outside go through the child process of
// SheetReaderProcess.h.
class XlsReader : public WorkbookReader {
public:
    static std::unique_ptr<XlsReader> open(const QString& path, QString* error, const ReadLimits& limits = {});
    ~XlsReader() override;

    QStringList sheetNames() const override { return sheetNames_; }
    // libfreexl does not tell which sheet was active when saved: the first one serves.
    int activeSheetIndex() const override { return 0; }
    bool readSheet(int index, SheetData* sheet, QString* error = nullptr) override;
    using WorkbookReader::readSheet;

private:
    explicit XlsReader(const ReadLimits& limits) : limits_(limits) {}

    const void* handle_ = nullptr;
    ReadLimits limits_;
    QStringList sheetNames_;
};

} // namespace shelvar
