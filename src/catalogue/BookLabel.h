#pragma once

#include "report/PreparedReport.h"

#include <QList>
#include <QString>

namespace shelvar {

// What one book label shows: the title, the copy's own number, its call
// number and class, and the barcode in Code 39.
struct BookLabel {
    QString title;
    QString number;
    QString callNumber;
    QString classNo;
    QString barcode;
};

// One label page per book, from the label template kept with the program.
PreparedReport bookLabels(const QList<BookLabel>& labels);

} // namespace shelvar
