#pragma once

#include "report/PreparedReport.h"

#include <QDateTime>
#include <QString>

namespace shelvar {

class ReportDataSource;

// The book list's prints, each a template over the listed rows (or over the
// current row alone for the single prints).
enum class BookPrint {
    List,         // 打印: the list with the sums of 数量 and 价格
    Barcodes,     // 打印条码: Code 128 (set A, check character, text shown)
    Cards,        // 打书录卡: a catalogue card per book
    ClassNumbers, // 打分类号
    Barcode,      // 单打 → 条码
    Label,        // 单打 → 标签: 编号, 分类号, 存放位置
    Card,         // 单打 → 书录卡
};

// The template of a print kept with the program (":/catalogue/...").
QString bookPrintTemplate(BookPrint print);

// The periodical list's prints.
enum class PeriodicalPrint {
    List,     // 打印: 编号, 条形码, 名称, 分类, 存放位置, 数量, the sums of 数量 and 价格
    Barcodes, // 打印条码, and 单打 → 条码 over the current row: as the books' bar codes
    Labels,   // 打印标签: 编号, 分类, 条形码
    Label,    // 单打 → 标签: 国内统一刊号, 编号, 条形码
};
QString periodicalPrintTemplate(PeriodicalPrint print);

// The label sheet loaded from rp/ beside the program: bkfr9.frf for paper 7
// mm smaller than A4, bkfr3.frf for A4. Looked for in the working folder
// first, then in the program's folder.
QString labelSheetPath(bool smallerThanA4);

// Prepares a template over rows; throws ReportError.
PreparedReport prepareBookPrint(const QString& templatePath, const ReportDataSource* rows, const QDateTime& printedAt);

} // namespace shelvar
