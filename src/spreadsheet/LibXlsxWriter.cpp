/*
 * Binds the libxlsxwriter entry points on the first call into a function-local static, which every
 * later call returns. C++ runs the lambda once, even across threads. Anything the binding throws
 * leaves the static unset, so the next call tries again.
 */
#include "spreadsheet/LibXlsxWriter.h"

#include "db/LateLibrary.h"

namespace shelvar {

const LibXlsxWriter& libxlsxwriter()
{
    static const LibXlsxWriter bound = [] {
        LateLibrary lib("xlsxwriter", 4);
        return LibXlsxWriter{
            SHELVAR_LATE_BIND(lib, workbook_new_opt),
            SHELVAR_LATE_BIND(lib, workbook_add_worksheet),
            SHELVAR_LATE_BIND(lib, workbook_add_format),
            SHELVAR_LATE_BIND(lib, workbook_close),
            SHELVAR_LATE_BIND(lib, format_set_num_format),
            SHELVAR_LATE_BIND(lib, worksheet_write_boolean),
            SHELVAR_LATE_BIND(lib, worksheet_write_number),
            SHELVAR_LATE_BIND(lib, worksheet_write_string),
            SHELVAR_LATE_BIND(lib, worksheet_write_datetime),
            SHELVAR_LATE_BIND(lib, worksheet_set_column),
            SHELVAR_LATE_BIND(lib, lxw_strerror),
        };
    }();
    return bound;
}

} // namespace shelvar
