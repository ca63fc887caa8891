/*
 * Turns bar code data into a string of modules and paints it. Code 39 and automatic Code 128 go
 * through libzint, and the first row of its symbol is read bit by bit. Code 128 starting in set A
 * is built here from the width table: a start value, the data values, a weighted check value and
 * the stop. paintBarcode scales the modules, plus ten quiet modules on each side, across the
 * target rectangle. A pattern that cannot be encoded carries an error and empty modules, and it is
 * painted as framed text.
 */
#include "report/Barcode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <zint.h>

namespace shelvar {

namespace {

// Blank modules left and right of the bars, counted into the module width.
constexpr int kQuietModules = 10;

// Bar and space widths of the Code 128 symbol characters, bar first (ISO/IEC 15417).
constexpr const char* kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
// Shift, Start A and Stop as symbol values, each an index into the width table.
constexpr int kCode128Shift = 98;
constexpr int kCode128StartA = 103;
constexpr int kCode128Stop = 106;

BarcodePattern encodeCode128A(const QString& data)
{
    BarcodePattern result;
    result.text = data;
    if (data.isEmpty()) {
        result.error = QStringLiteral("条码内容为空");
        return result;
    }
    // Values begin with Start A; each data character then adds one value, or two when it needs the
    // shift.
    QList<int> values{kCode128StartA};
    for (const QChar ch : data) {
        const int c = ch.unicode();
        // Control characters map to 64..95 and space through underscore to 0..63; for example 'A'
        // (65) gives 33.
        if (c < 32)
            values.append(c + 64);
        else if (c < 96)
            values.append(c - 32);
        else if (c < 128) {
            // Lower case and a few signs exist only in set B: one shifted character.
            values.append(kCode128Shift);
            // In set B the character's value is also c - 32, so 'a' (97) gives the shift 98
            // followed by 65.
            values.append(c - 32);
        } else {
            result.error = QStringLiteral("条码中有无法编码的字符: %1").arg(ch);
            return result;
        }
    }
    // The start counts once and each later value is weighted by its position. For "A": 103 + 1*33
    // = 136, and 136 % 103 = 33. For "a": 103 + 1*98 + 2*65 = 331, and 331 % 103 = 22.
    int sum = values.first();
    for (int i = 1; i < values.size(); ++i)
        sum += i * values.at(i);
    values.append(sum % 103);
    values.append(kCode128Stop);
    for (const int v : values)
        result.modules += code128SymbolModules(v);
    return result;
}

BarcodePattern encodeWithZint(int symbology, const QString& data, bool checkCharacter)
{
    BarcodePattern result;
    result.text = data;
    if (data.isEmpty()) {
        result.error = QStringLiteral("条码内容为空");
        return result;
    }
    // The deleter frees the zint symbol on every return path, including the error returns.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    if (symbology == BARCODE_CODE39)
        symbol->option_2 = checkCharacter ? 1 : 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                   int(utf8.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR) {
        result.error = QString::fromUtf8(symbol->errtxt);
        return result;
    }
    result.modules.reserve(symbol->width);
    for (int x = 0; x < symbol->width; ++x) {
        // This reads bit x of row 0, lowest bit first within each byte; these linear symbols need
        // only one row.
        const bool bar = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
        result.modules += bar ? u'1' : u'0';
    }
    // zint's human-readable line replaces the raw data.
    result.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return result;
}

} // namespace

QString code128SymbolModules(int value)
{
    QString modules;
    bool bar = true;
    // Widths alternate bar and space, bar first. "212222" (value 0) gives 11011001100, eleven
    // modules. value must be in 0..106, the table's range.
    for (const char* w = kCode128Widths[value]; *w; ++w, bar = !bar)
        modules += QString(*w - '0', bar ? u'1' : u'0');
    return modules;
}

BarcodePattern encodeBarcode(BarcodeKind kind, const QString& data, bool checkCharacter)
{
    switch (kind) {
    case BarcodeKind::Code39:
        return encodeWithZint(BARCODE_CODE39, data, checkCharacter);
    case BarcodeKind::Code128:
        // Code 128 always carries its check character, so checkCharacter is not passed on.
        return encodeWithZint(BARCODE_CODE128, data, true);
    case BarcodeKind::Code128A:
        break;
    }
    // Code128A, and any value outside the named cases, uses the local set A encoder.
    return encodeCode128A(data);
}

void paintBarcode(QPainter& painter, const QRectF& rect, const BarcodePattern& pattern, bool showText,
                  const QFont& font)
{
    painter.save();
    painter.setFont(font);
    // For an invalid pattern, text holds the data that failed, so the frame shows what could not
    // be encoded.
    if (!pattern.isValid()) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, pattern.text);
        painter.restore();
        return;
    }
    // Text height is measured at the device's resolution to match the painted font. The bars take
    // the rest of the height, never less than zero.
    const double textHeight = showText ? QFontMetricsF(painter.font(), painter.device()).height() : 0;
    const double barHeight = qMax(0.0, rect.height() - textHeight);
    // Example: "A" in set A is 11+11+11+13 = 46 modules. With 20 quiet modules, a rect 66 units
    // wide gives 1 unit per module, and the bars start 10 units in.
    const double moduleWidth = rect.width() / (pattern.modules.size() + 2 * kQuietModules);
    const double left = rect.left() + kQuietModules * moduleWidth;
    // One rectangle per run of bar modules, so wide bars have no seams.
    for (qsizetype i = 0; i < pattern.modules.size();) {
        if (pattern.modules.at(i) != u'1') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < pattern.modules.size() && pattern.modules.at(end) == u'1')
            ++end;
        // One fill covers each run from i up to end; "1101" fills modules 0–1 and module 3.
        painter.fillRect(QRectF(left + i * moduleWidth, rect.top(), (end - i) * moduleWidth, barHeight), Qt::black);
        i = end;
    }
    if (showText) {
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), rect.top() + barHeight, rect.width(), textHeight),
                         Qt::AlignHCenter | Qt::AlignTop, pattern.text);
    }
    painter.restore();
}

} // namespace shelvar
