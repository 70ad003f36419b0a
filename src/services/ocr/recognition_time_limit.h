#pragma once

#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

// How long the recognition of one image may take. Recognition time grows with the pixel count, so
// the limit given for a full-HD screenshot grows in proportion for larger ones: a 4K capture gets
// four times as long instead of failing on a slow machine.
class RecognitionTimeLimit {
public:
    static constexpr qint64 kBasePixels = 1920 * 1080;

    // `base` for images up to kBasePixels or of unknown size, in proportion above.
    static std::chrono::milliseconds forSize(std::chrono::milliseconds base,
                                             std::optional<QSize> size);
    // The same for the image file at `path`, from its header (nothing is decoded).
    static std::chrono::milliseconds forImage(std::chrono::milliseconds base, const QString& path);
    // Why a recognition that ran out of `limit` failed: "text recognition took longer than 30 s".
    static QString exceeded(std::chrono::milliseconds limit);
};
