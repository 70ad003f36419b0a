#include "screen_text_preparation.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isMostlyDark(const QImage& grey)
{
    // Every fourth row and column is plenty to tell a dark theme from a light one.
    quint64 sum = 0;
    quint64 count = 0;
    for (int y = 0; y < grey.height(); y += 4) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 4) {
            sum += row[x];
            ++count;
        }
    }
    return count > 0 && sum / count < 128;
}

} // namespace

bool parsePreparationSteps(const QString& text, PreparationSteps& steps)
{
    PreparationSteps parsed;
    parsed.greyScale = parsed.invertDark = parsed.upscaleSmall = false;
    parsed.upscaleFactor = 1.0;
    parsed.thresholdingMethod = -1;
    parsed.pageSegmentationMode = 3;
    const QStringList words = text.split(u',', Qt::SkipEmptyParts);
    for (const QString& raw : words) {
        const QString word = raw.trimmed();
        if (word == "grey")
            parsed.greyScale = true;
        else if (word == "invert")
            parsed.invertDark = true;
        else if (word == "upscale-small")
            parsed.upscaleSmall = true;
        else if (word == "upscale")
            parsed.upscaleFactor = 2.0;
        else if (word.startsWith("upscale=") && word.mid(8).toDouble() >= 1.0)
            parsed.upscaleFactor = word.mid(8).toDouble();
        else if (word == "sauvola")
            parsed.thresholdingMethod = 2;
        else if (word.startsWith("psm") && word.mid(3).toInt() > 0)
            parsed.pageSegmentationMode = word.mid(3).toInt();
        else
            return false;
    }
    steps = parsed;
    return true;
}

QImage prepareScreenText(const QImage& image, const PreparationSteps& steps)
{
    QImage prepared = steps.greyScale ? image.convertToFormat(QImage::Format_Grayscale8)
                                      : image.convertToFormat(QImage::Format_RGB32);
    if (steps.invertDark) {
        const QImage grey =
            steps.greyScale ? prepared : prepared.convertToFormat(QImage::Format_Grayscale8);
        if (isMostlyDark(grey))
            prepared.invertPixels();
    }
    const qint64 pixels = qint64(prepared.width()) * prepared.height();
    double factor = steps.upscaleFactor;
    if (steps.upscaleSmall && pixels <= smallImagePixels)
        factor = std::max(factor, smallImageFactor);
    if (factor > 1.0) {
        prepared =
            prepared.scaled(qRound(prepared.width() * factor), qRound(prepared.height() * factor),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return prepared;
}
