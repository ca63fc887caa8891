#pragma once

#include <libpq-fe.h>

namespace shelvar {

// The libpq calls the program makes itself, beside Qt's driver (which loads
// libpq with the first server connection). Bound at first use; throws DbError
// when libpq cannot be loaded.
struct LibPq {
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQexec) PQexec;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQclear) PQclear;
    decltype(&::PQputCopyData) PQputCopyData;
    decltype(&::PQputCopyEnd) PQputCopyEnd;
    decltype(&::PQgetResult) PQgetResult;
};
const LibPq& libpq();

} // namespace shelvar
