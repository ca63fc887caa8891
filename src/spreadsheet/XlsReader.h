#pragma once

#include "spreadsheet/BiffOutline.h"
#include "spreadsheet/WorkbookReader.h"

#include <vector>

namespace shelvar {

// Reads .xls (BIFF) workbooks through libfreexl, which also turns the
// workbook's code page (GBK included) into Unicode. libfreexl is not safe
// against broken files: files from outside go through the child process of
// SheetReaderProcess.h. What libfreexl does not tell (the active tab) or
// would trust blindly (declared sizes) comes from the file's BiffOutline.
class XlsReader : public WorkbookReader {
public:
    static std::unique_ptr<XlsReader> open(const QString& path, QString* error, const ReadLimits& limits = {});
    ~XlsReader() override;

    QStringList sheetNames() const override { return sheetNames_; }
    int activeSheetIndex() const override { return activeSheet_; }
    bool readSheet(int index, SheetData* sheet, QString* error = nullptr) override;
    using WorkbookReader::readSheet;

private:
    explicit XlsReader(const ReadLimits& limits) : limits_(limits) {}
    void matchTabs();

    const void* handle_ = nullptr;
    ReadLimits limits_;
    QStringList sheetNames_;
    BiffOutline outline_;
    std::vector<int> tabOfSheet_; // libfreexl's sheet i is tab tabOfSheet_[i] of outline_
    int activeSheet_ = 0;
};

} // namespace shelvar
