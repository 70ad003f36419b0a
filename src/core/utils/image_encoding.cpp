/*
 * Reads an image file and scales it while decoding so its longer side fits 1024 pixels. It then
 * re-encodes the image as a PNG and returns it as base64 text. targetSize decides the scale,
 * toBase64PngNow does all the work, and the coroutine returns its result.
 */
#include "core/utils/image_encoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cmath>

QSize ImageEncoding::targetSize(QSize source)
{
    const int longer = std::max(source.width(), source.height());
    // For example, 3000×2000 scales by 1024/3000 to 1024×683, since 682.67 rounds up. Images
    // already within 1024 keep their size.
    const double scale = longer <= kMaxSide ? 1.0 : double(kMaxSide) / double(longer);
    // std::round rounds halves away from zero.
    return QSize(int(std::round(source.width() * scale)), int(std::round(source.height() * scale)));
}

std::optional<QString> ImageEncoding::toBase64PngNow(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The whole file is loaded into memory before its header is examined.
    QByteArray bytes = file.readAll();
    file.close();

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the header, so the pixel cap is checked before any decoding.
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty())
        return std::nullopt;
    // A small file can declare an enormous canvas; refuse it before anything is allocated.
    if (qint64(source.width()) * qint64(source.height()) > kMaxSourcePixels)
        return std::nullopt;

    const QSize target = targetSize(source);
    // A very thin image can round one side to zero, for example 5000×1 gives 1024×0.
    if (target.isEmpty())
        return std::nullopt;
    // Decoding may need the full frame before scaling: allow what the pixel cap allows, for this
    // read only.
    const int previousLimit = QImageReader::allocationLimit();
    // 100000000 pixels at 4 bytes each is about 381 MiB, and adding 16 MiB of headroom gives 397.
    const int neededLimit = int(kMaxSourcePixels * 4 / (1024 * 1024)) + 16;
    // A limit of 0 means none, so it is left alone, as is any limit that is already high enough.
    if (previousLimit != 0 && previousLimit < neededLimit)
        QImageReader::setAllocationLimit(neededLimit);
    reader.setScaledSize(target);
    QImage frame = reader.read();
    // The previous limit is restored right after the read, so later reads use it again.
    QImageReader::setAllocationLimit(previousLimit);
    if (frame.isNull())
        return std::nullopt;

    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (!frame.save(&out, "PNG"))
            return std::nullopt;
    }
    // Releases the decoded pixels before the base64 copy is made.
    frame = QImage();
    if (png.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(png.toBase64());
}

QCoro::Task<std::optional<QString>> ImageEncoding::toBase64Png(QString path)
{
    co_return toBase64PngNow(path);
}
