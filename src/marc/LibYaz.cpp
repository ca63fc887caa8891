/*
 * Resolves the YAZ functions for ZOOM searches and MARC-8 conversion once, through LateLibrary,
 * and hands the same table to every caller.
 */
#include "marc/LibYaz.h"

#include "db/LateLibrary.h"

namespace shelvar {

const LibYaz& libyaz()
{
    // A function-local static is initialised on the first call, with thread-safe initialisation
    // guaranteed by C++; if binding throws, it stays uninitialised and the next call tries again.
    static const LibYaz bound = [] {
        LateLibrary lib("yaz", 5);
        return LibYaz{
            SHELVAR_LATE_BIND(lib, ZOOM_options_create),
            SHELVAR_LATE_BIND(lib, ZOOM_options_set),
            SHELVAR_LATE_BIND(lib, ZOOM_options_destroy),
            SHELVAR_LATE_BIND(lib, ZOOM_connection_create),
            SHELVAR_LATE_BIND(lib, ZOOM_connection_connect),
            SHELVAR_LATE_BIND(lib, ZOOM_connection_error),
            SHELVAR_LATE_BIND(lib, ZOOM_connection_search),
            SHELVAR_LATE_BIND(lib, ZOOM_connection_destroy),
            SHELVAR_LATE_BIND(lib, ZOOM_query_create),
            SHELVAR_LATE_BIND(lib, ZOOM_query_cql),
            SHELVAR_LATE_BIND(lib, ZOOM_query_prefix),
            SHELVAR_LATE_BIND(lib, ZOOM_query_destroy),
            SHELVAR_LATE_BIND(lib, ZOOM_resultset_size),
            SHELVAR_LATE_BIND(lib, ZOOM_resultset_records),
            SHELVAR_LATE_BIND(lib, ZOOM_resultset_destroy),
            SHELVAR_LATE_BIND(lib, ZOOM_record_error),
            SHELVAR_LATE_BIND(lib, ZOOM_record_get),
            SHELVAR_LATE_BIND(lib, yaz_iconv_open),
            SHELVAR_LATE_BIND(lib, yaz_iconv),
            SHELVAR_LATE_BIND(lib, yaz_iconv_error),
        };
    }();
    // Every later call returns this same table without loading anything.
    return bound;
}

} // namespace shelvar
