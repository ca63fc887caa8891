// libFuzzer target: .xls workbooks (libfreexl behind our reader). libfreexl
// itself is not memory-safe; what this finds there is why the program reads
// .xls files in a child process with limits.
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readWorkbookInput(data, size, "xls");
    return 0;
}
