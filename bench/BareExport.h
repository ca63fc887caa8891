#pragma once

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <xlsxwriter.h>

namespace shelvar::bench {

// The baseline of an export: an executed forward-only statement's rows
// written straight into libxlsxwriter's constant-memory mode (numbers as
// numbers, the rest as text, empty cells skipped). Returns the rows written.
inline qint64 writeBareXlsx(QSqlQuery& q, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const int fields = q.record().count();
    lxw_row_t row = 1;
    while (q.next()) {
        for (int i = 0; i < fields; ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                worksheet_write_number(sheet, row, lxw_col_t(i), v.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, row, lxw_col_t(i), v.toString().toUtf8().constData(), nullptr);
        }
        ++row;
    }
    workbook_close(book);
    return qint64(row) - 1;
}

} // namespace shelvar::bench
