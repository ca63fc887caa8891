#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace shelvar {

// What an .xls file says about itself before libfreexl reads it: which tab
// was active when it was saved (libfreexl does not tell), what each sheet
// declares as its size (libfreexl allocates a cell for every declared slot
// at once), and whether its string table is possible at all. Read from the
// compound file's Workbook (or Book) stream with every offset checked.
struct BiffOutline {
    struct Sheet {
        int type = 0;                 // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
        quint32 declaredRows = 0;     // DIMENSIONS: last row + 1
        quint32 declaredColumns = 0;  // DIMENSIONS: last column + 1
    };
    int activeTab = 0;     // WINDOW1's itabCur: an index into sheets
    QList<Sheet> sheets;   // in BOUNDSHEET order, as the tabs stand
    bool encrypted = false; // FILEPASS: the rest of the stream is unreadable here
};

// Reads the outline of the .xls file held in bytes. False with *error set
// (a message for the operator) when the file is damaged: a broken compound
// file, a stream that ends inside a record, a string table claiming more
// strings than its bytes can hold.
bool readBiffOutline(const QByteArray& bytes, BiffOutline* outline, QString* error);

} // namespace shelvar
