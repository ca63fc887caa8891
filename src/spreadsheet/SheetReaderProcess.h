#pragma once

#include "spreadsheet/WorkbookReader.h"

namespace shelvar {

// What the child process that reads a workbook may take before it is ended.
struct IsolationLimits {
    ReadLimits read;
    qint64 memoryBytes = 2048LL << 20; // address space of the child
    int seconds = 120;                 // processor time of the child
    int waitSeconds = 150;             // wall time the parent waits for it
};

// Reads the active sheet of the workbook at path in a child process with
// memory and time limits, so that a file that crashes or exhausts a reader
// (libfreexl is not memory-safe) ends only that process. False with *error
// set to a message for the operator when the workbook cannot be read.
bool readActiveSheetIsolated(const QString& path, SheetData* sheet, QString* error,
                             const IsolationLimits& limits = {});

// The child's side: reads the workbook named in argv and writes the sheet or
// the error to standard output. The whole body of the child program.
int sheetReaderChildMain(int argc, char** argv);

} // namespace shelvar
