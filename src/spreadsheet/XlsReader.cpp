#include "spreadsheet/XlsReader.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <freexl.h>

namespace shelvar {

namespace {

QString freexlError(int code)
{
    return QStringLiteral("无法读取该.xls工作簿,文件可能已损坏(libfreexl 错误 %1)。").arg(code);
}

// The largest sheet the BIFF8 format can hold; a file declaring more is broken.
constexpr unsigned int kBiffRows = 65536;
constexpr unsigned int kBiffColumns = 256;

// Maps libfreexl's cell kinds to those SheetData holds. Integers become doubles like every other
// number, so numeric cells have one type. Empty text becomes an invalid value, so it is not
// stored. Dates, date-times and times are parsed from the text libfreexl hands back. A date-time
// at exactly midnight becomes a QDate, the same rule the .xlsx reader and cellText follow.
QVariant cellValue(const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return double(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return value.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = QString::fromUtf8(value.value.text_value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd"));
    case FREEXL_CELL_DATETIME: {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (at.time() == QTime(0, 0))
            return at.date();
        return at;
    }
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("HH:mm:ss"));
    default:
        return {};
    }
}

} // namespace

// The size check against maxTotalBytes comes before readAll, so a file over the limit is never
// buffered. Every early return drops the unique_ptr, which runs the destructor.
std::unique_ptr<XlsReader> XlsReader::open(const QString& path, QString* error, const ReadLimits& limits)
{
    std::unique_ptr<XlsReader> reader(new XlsReader(limits));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件 %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    if (file.size() > limits.maxTotalBytes) {
        if (error)
            *error = QStringLiteral("该.xls工作簿超过 %1 MB 的上限,拒绝读取。").arg(limits.maxTotalBytes >> 20);
        return nullptr;
    }
    // The outline is read from the bytes in memory before libfreexl opens the file.
    if (!readBiffOutline(file.readAll(), &reader->outline_, error))
        return nullptr;
    file.close();

    const QByteArray nativePath = QFile::encodeName(path);
    const int rc = freexl_open(nativePath.constData(), &reader->handle_);
    if (rc != FREEXL_OK) {
        if (error)
            *error = freexlError(rc);
        return nullptr; // the destructor closes the half-open handle
    }
    unsigned int password = 0;
    if (freexl_get_info(reader->handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED) {
        if (error)
            *error = QStringLiteral("该工作簿设有密码(已加密),无法读取。请在Excel中去掉密码另存后再导入。");
        return nullptr;
    }
    unsigned int sheetCount = 0;
    // A failed count query leaves sheetCount at 0, which ends in the no-sheets error below.
    freexl_get_info(reader->handle_, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const char* name = nullptr;
        // A name libfreexl cannot give becomes an empty string, so sheetNames_ keeps one entry per
        // libfreexl index.
        if (freexl_get_worksheet_name(reader->handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            name = "";
        reader->sheetNames_ << QString::fromUtf8(name);
    }
    if (reader->sheetNames_.isEmpty()) {
        if (error)
            *error = QStringLiteral("工作簿中没有工作表。");
        return nullptr;
    }
    reader->matchTabs();
    return reader;
}

// Fills tabOfSheet_ so that libfreexl's sheet i maps to outline tab tabOfSheet_[i]. With equal
// counts the map is one to one. Otherwise only tabs of type 0 are kept, and if their count still
// differs the map stays empty. activeSheet_ becomes the index whose tab is the outline's active
// tab, and stays 0 when none is. Example: tabs of types 0, 2, 0, active tab 2 and two libfreexl
// sheets give tabOfSheet_ {0, 2} and activeSheet_ 1.
void XlsReader::matchTabs()
{
    // libfreexl lists either every tab or the worksheets alone.
    const QList<BiffOutline::Sheet>& tabs = outline_.sheets;
    if (sheetNames_.size() == tabs.size()) {
        for (int tab = 0; tab < tabs.size(); ++tab)
            tabOfSheet_.push_back(tab);
    } else {
        for (int tab = 0; tab < tabs.size(); ++tab)
            if (tabs[tab].type == 0)
                tabOfSheet_.push_back(tab);
        if (tabOfSheet_.size() != size_t(sheetNames_.size()))
            tabOfSheet_.clear(); // no telling which is which: the first sheet serves
    }
    for (size_t i = 0; i < tabOfSheet_.size(); ++i)
        if (tabOfSheet_[i] == outline_.activeTab)
            activeSheet_ = int(i);
}

XlsReader::~XlsReader()
{
    if (handle_)
        freexl_close(handle_);
}

bool XlsReader::readSheet(int index, SheetData* sheet, QString* error)
{
    if (index < 0 || index >= sheetNames_.size()) {
        if (error)
            *error = QStringLiteral("工作簿中没有第 %1 个工作表。").arg(index + 1);
        return false;
    }
    // Without a tab for this index, the declared-size check is skipped, and only the clamping
    // below bounds the read.
    if (size_t(index) < tabOfSheet_.size()) {
        // libfreexl takes a cell for every declared slot before reading one.
        const BiffOutline::Sheet& declared = outline_.sheets[tabOfSheet_[size_t(index)]];
        if (declared.declaredRows > kBiffRows || declared.declaredColumns > kBiffColumns) {
            if (error)
                *error = QStringLiteral("工作表“%1”声称有 %2 行、%3 列,超出.xls格式的上限(65536 行、256 列),"
                                        "文件已损坏,拒绝读取。")
                             .arg(sheetNames_[index])
                             .arg(declared.declaredRows)
                             .arg(declared.declaredColumns);
            return false;
        }
    }
    // index has been checked against the sheet count, and the cast to unsigned short matches
    // libfreexl's sheet index type.
    int rc = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle_, &rowCount, &columnCount);
    if (rc != FREEXL_OK) {
        if (error)
            *error = freexlError(rc);
        return false;
    }

    // The sheet is cleared only after libfreexl accepts the selection, so every failure before
    // this point leaves the caller's sheet as it was.
    sheet->clear();
    sheet->name = sheetNames_[index];
    // A damaged file may declare millions of rows: look no further than the
    // format (and the limits) allow. Empty cells are not stored.
    rowCount = std::min({rowCount, kBiffRows, unsigned(limits_.maxRows)});
    columnCount = static_cast<unsigned short>(std::min({unsigned(columnCount), kBiffColumns, unsigned(limits_.maxColumns)}));
    // Every position in the range is asked for, empty ones included. setCell drops invalid values,
    // so the empty positions cost nothing in the sheet.
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            rc = freexl_get_cell_value(handle_, r, c, &value);
            if (rc != FREEXL_OK) {
                sheet->clear();
                if (error)
                    *error = freexlError(rc);
                return false;
            }
            // Here r and c already lie below maxRows and maxColumns, so only the cell-slot limit
            // can make setCell fail, which is why the message names it.
            if (!sheet->setCell(int(r), int(c), cellValue(value), limits_)) {
                sheet->clear();
                if (error)
                    *error = QStringLiteral("工作表超出 %1 个单元格的上限,拒绝读取。").arg(limits_.maxCells);
                return false;
            }
        }
    }
    return true;
}

} // namespace shelvar
