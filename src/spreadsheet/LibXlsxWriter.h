#pragma once

#include <xlsxwriter.h>

namespace shelvar {

// The libxlsxwriter calls of the .xlsx export. Bound at first use, so that
// the library and the crypto library it brings in load only with the first
// export; throws std::runtime_error when it cannot be loaded.
struct LibXlsxWriter {
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::worksheet_write_boolean) worksheet_write_boolean;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::lxw_strerror) lxw_strerror;
};
const LibXlsxWriter& libxlsxwriter();

} // namespace shelvar
