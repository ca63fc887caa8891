// libFuzzer target: .xlsx workbooks (the zip and XML reader).
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readWorkbookInput(data, size, "xlsx");
    return 0;
}
