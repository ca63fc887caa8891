#pragma once

#include <yaz/yaz-iconv.h>
#include <yaz/zoom.h>

namespace shelvar {

// The YAZ calls of copy cataloguing (ZOOM) and of MARC-8 text. Bound at first
// use, so that YAZ and what it brings in load only when they are needed;
// throws std::runtime_error when YAZ cannot be loaded.
struct LibYaz {
    decltype(&::ZOOM_options_create) ZOOM_options_create;
    decltype(&::ZOOM_options_set) ZOOM_options_set;
    decltype(&::ZOOM_options_destroy) ZOOM_options_destroy;
    decltype(&::ZOOM_connection_create) ZOOM_connection_create;
    decltype(&::ZOOM_connection_connect) ZOOM_connection_connect;
    decltype(&::ZOOM_connection_error) ZOOM_connection_error;
    decltype(&::ZOOM_connection_search) ZOOM_connection_search;
    decltype(&::ZOOM_connection_destroy) ZOOM_connection_destroy;
    decltype(&::ZOOM_query_create) ZOOM_query_create;
    decltype(&::ZOOM_query_cql) ZOOM_query_cql;
    decltype(&::ZOOM_query_prefix) ZOOM_query_prefix;
    decltype(&::ZOOM_query_destroy) ZOOM_query_destroy;
    decltype(&::ZOOM_resultset_size) ZOOM_resultset_size;
    decltype(&::ZOOM_resultset_records) ZOOM_resultset_records;
    decltype(&::ZOOM_resultset_destroy) ZOOM_resultset_destroy;
    decltype(&::ZOOM_record_error) ZOOM_record_error;
    decltype(&::ZOOM_record_get) ZOOM_record_get;
    decltype(&::yaz_iconv_open) yaz_iconv_open;
    decltype(&::yaz_iconv) yaz_iconv;
    decltype(&::yaz_iconv_error) yaz_iconv_error;
};
const LibYaz& libyaz();

} // namespace shelvar
