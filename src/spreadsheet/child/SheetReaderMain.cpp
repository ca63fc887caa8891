// The child program that reads one workbook for Shelvar (see SheetReaderProcess.h).
#include "spreadsheet/SheetReaderProcess.h"

int main(int argc, char** argv) { return shelvar::sheetReaderChildMain(argc, argv); }
