/*
 * Scales a recognition time limit with an image's pixel count, taking the size from the file
 * header through the project's reader first and Qt's image readers second.
 */
#include "services/ocr/recognition_time_limit.h"

#include "core/utils/image_dimensions.h"

#include <QImageReader>

std::chrono::milliseconds RecognitionTimeLimit::forSize(std::chrono::milliseconds base,
                                                        std::optional<QSize> size)
{
    if (!size) {
        return base;
    }
    const qint64 pixels = qint64(size->width()) * size->height();
    if (pixels <= kBasePixels) {
        return base;
    }
    // Linear above the base: with base 30 000 ms, a 3840×2160 image has 8 294 400 pixels, four
    // times kBasePixels, so the limit is 120 000 ms, computed in double and truncated to whole
    // milliseconds.
    return std::chrono::milliseconds(
        qint64(double(base.count()) * double(pixels) / double(kBasePixels)));
}

std::chrono::milliseconds RecognitionTimeLimit::forImage(std::chrono::milliseconds base,
                                                         const QString& path)
{
    std::optional<QSize> size = ImageDimensions::readNow(path);
    if (!size) {
        // Other formats: Qt's readers know their headers.
        const QSize read = QImageReader(path).size();
        if (read.isValid() && !read.isEmpty()) {
            size = read;
        }
    }
    return forSize(base, size);
}

QString RecognitionTimeLimit::exceeded(std::chrono::milliseconds limit)
{
    // Up to four significant digits: 30 000 ms prints as 30, 45 678 ms as 45.68.
    return QStringLiteral("text recognition took longer than %1 s")
        .arg(double(limit.count()) / 1000.0, 0, 'g', 4);
}
