#pragma once

#include <QByteArray>
#include <QString>

namespace shelvar {

// A photograph chosen by the operator: refused over 2 MB or past
// kMaxPhotoPixels, otherwise any picture Qt reads, scaled down to fit a card
// photograph (kPhotoSize) and converted to BMP bytes in memory.
struct Photo {
    QByteArray bmp;
    QString refusal; // the message when the file is not taken
};
inline constexpr int kPhotoWidth = 480;
inline constexpr int kPhotoHeight = 640;
// A small file may hold a picture of enormous size; decoding is bounded.
inline constexpr qint64 kMaxPhotoPixels = 50'000'000;
Photo loadReaderPhoto(const QString& path);

} // namespace shelvar
