#pragma once

#include "db/Db.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/WorkbookReader.h"
#include "widgets/DataGridModel.h"

#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace shelvar::test {

// A list's rows as 转Excel writes them, read back from the workbook; nothing
// (the failure recorded) when writing or reading went wrong or the row count
// is not the expected one.
inline std::optional<SheetData> exportedSheet(DataGridModel& model, qint64 expectedRows)
{
    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    const qint64 written = writeGridToXlsx(model, path, {}, [](qint64, qint64) { return true; }, &error);
    EXPECT_EQ(written, expectedRows) << error.toStdString();
    auto reader = WorkbookReader::open(path, &error);
    EXPECT_TRUE(reader) << error.toStdString();
    SheetData sheet;
    if (written != expectedRows || !reader || !reader->readSheet(0, &sheet, &error))
        return std::nullopt;
    return sheet;
}

// The workbook a window's 转Excel action writes and hands to the spreadsheet
// program, read back; nothing (the failure recorded) when it went wrong.
inline std::optional<SheetData> sheetOpenedBy(QAction* exportAction)
{
    QString opened;
    const auto previous = setSpreadsheetLauncher([&](const QString& path) { opened = path; return true; });
    exportAction->trigger();
    setSpreadsheetLauncher(previous);
    EXPECT_FALSE(opened.isEmpty());
    QString error;
    auto book = WorkbookReader::open(opened, &error);
    EXPECT_TRUE(book) << error.toStdString();
    SheetData sheet;
    if (!book || !book->readSheet(0, &sheet, &error)) {
        ADD_FAILURE() << error.toStdString();
        return std::nullopt;
    }
    return sheet;
}

// The first row's texts and a table's columns, both in lower case (the server
// folds names), to compare a header with the table.
inline QStringList lowerHeader(const SheetData& sheet)
{
    QStringList header;
    for (const QVariant& v : sheet.row(0))
        header << v.toString().toLower();
    return header;
}
inline QStringList lowerColumns(const Db& db, const QString& table)
{
    QStringList names = db.columns(table);
    for (QString& name : names)
        name = name.toLower();
    return names;
}

} // namespace shelvar::test
