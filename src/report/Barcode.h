#pragma once

// Bar codes for labels, cards and lists: Code 39 and Code 128.
//
// Code 39 and Code 128 with automatic code sets come from libzint. Code 128
// that must start in code set A is encoded here: libzint 2.11 has no way to
// force a code set (it always starts plain text in set B), and readers of the
// old labels expect set A.

#include "report/ReportTemplate.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace shelvar {

struct BarcodePattern {
    QString modules;  // one character per module, '1' a bar and '0' a space; empty when not encodable
    QString text;     // the human-readable line
    QString error;    // why the data cannot be encoded

    bool isValid() const { return !modules.isEmpty(); }
};

// checkCharacter applies to Code 39 (its mod 43 check character); Code 128
// always carries its check character, without which no reader accepts it.
BarcodePattern encodeBarcode(BarcodeKind kind, const QString& data, bool checkCharacter);

// Bars scaled to fill rect (quiet zones of ten modules included at both
// sides), with the human-readable line under them when showText is set. An
// invalid pattern is drawn as a frame holding its text.
void paintBarcode(QPainter& painter, const QRectF& rect, const BarcodePattern& pattern, bool showText,
                  const QFont& font);

// The modules of one Code 128 symbol character (0..106, 106 the stop).
QString code128SymbolModules(int value);

} // namespace shelvar
