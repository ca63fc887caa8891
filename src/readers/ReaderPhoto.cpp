/*
 * Turns a picture file into the BMP bytes of a reader photograph. A file over 2 MB, or a picture
 * whose header reports more than kMaxPhotoPixels, is refused before decoding. Larger pictures are
 * scaled to fit the card size. Any failure leaves bmp empty and sets refusal.
 */
#include "readers/ReaderPhoto.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace shelvar {

Photo loadReaderPhoto(const QString& path)
{
    Photo out;
    const QFileInfo info(path);
    // 1048576 bytes make one megabyte: a 3,145,728-byte file gives 3.00 and is refused, while
    // exactly 2 MB passes.
    const double megabytes = double(info.size()) / 1048576.0;
    if (megabytes > 2.0) {
        out.refusal = QStringLiteral("添加失败:图片文件不能超过2MB,您选择的文件大小为:")
            + QString::number(megabytes, 'f', 2) + QStringLiteral("MB");
        return out;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The product is taken in 64 bits so large dimensions cannot overflow int; an unreadable
    // header skips both size checks.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPhotoPixels) {
        out.refusal = QStringLiteral("添加失败:图片有 %1×%2 像素，太大了，请换一张较小的图片。")
                          .arg(size.width()).arg(size.height());
        return out;
    }
    const QSize card(kPhotoWidth, kPhotoHeight);
    if (size.isValid() && (size.width() > card.width() || size.height() > card.height()))
        reader.setScaledSize(size.scaled(card, Qt::KeepAspectRatio)); // decoders that can, scale while reading
    QImage image = reader.read();
    if (image.isNull()) {
        out.refusal = QStringLiteral("这个文件不是能读的图片:\n%1\n(%2)").arg(path, reader.errorString());
        return out;
    }
    // Decoders that ignored the scaled size are still brought down to at most the card size here,
    // aspect kept.
    if (image.width() > card.width() || image.height() > card.height())
        image = image.scaled(card, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer(&out.bmp);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return out;
}

} // namespace shelvar
