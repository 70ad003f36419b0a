#include "screen_text_preparation.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A background this much darker than the page's (0-255) is a dark region.
constexpr int kDarkerThanPage = 64;
constexpr int kMinRegionTiles = 3;

using Histogram = std::array<quint64, 256>;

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

// Transparent pixels (the corners and shadow around a captured window or menu) mostly hold black
// in their colour channels: without their alpha they would read as dark panels, or make the image
// count as dark. They are laid on white, as a viewer shows them.
QImage onWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque;
}

// The grey level below which half of the `samples` counted in `histogram` lie.
int medianOf(const Histogram& histogram, quint64 samples)
{
    int median = 0;
    for (quint64 below = 0; median < 255 && (below += histogram[median]) * 2 < samples;)
        ++median;
    return median;
}

} // namespace

bool parsePreparationSteps(const QString& text, PreparationSteps& steps)
{
    PreparationSteps parsed;
    parsed.greyScale = parsed.invertDark = parsed.upscaleSmall = false;
    parsed.secondPassInverted = parsed.secondPassDarkRegions = false;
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
        else if (word == "second-inverted")
            parsed.secondPassInverted = true;
        else if (word == "second-dark-regions")
            parsed.secondPassDarkRegions = true;
        else
            return false;
    }
    steps = parsed;
    return true;
}

QImage prepareScreenText(const QImage& image, const PreparationSteps& steps)
{
    const QImage opaque = onWhite(image);
    QImage prepared = steps.greyScale ? opaque.convertToFormat(QImage::Format_Grayscale8)
                                      : opaque.convertToFormat(QImage::Format_RGB32);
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

QImage darkRegionsInverted(const QImage& prepared, int tile)
{
    const QImage grey = prepared.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || tile < 1)
        return {};
    // The page's own background: the median grey (every fourth row and column is plenty).
    Histogram histogram{};
    quint64 samples = 0;
    for (int y = 0; y < grey.height(); y += 4) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 4) {
            ++histogram[line[x]];
            ++samples;
        }
    }
    const int background = medianOf(histogram, samples);
    // A tile lies on a dark background when most of its pixels are clearly darker than the
    // page's: text, even bold, covers less than half of a tile.
    const int darkBelow = background - kDarkerThanPage;
    if (darkBelow <= 0)
        return {};
    const int columns = (grey.width() + tile - 1) / tile;
    const int rows = (grey.height() + tile - 1) / tile;
    std::vector<char> dark(size_t(columns) * size_t(rows), 0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x0 = column * tile;
            const int y0 = row * tile;
            const int x1 = std::min(x0 + tile, grey.width());
            const int y1 = std::min(y0 + tile, grey.height());
            int darkPixels = 0;
            for (int y = y0; y < y1; ++y) {
                const uchar* line = grey.constScanLine(y);
                for (int x = x0; x < x1; ++x)
                    darkPixels += line[x] < darkBelow;
            }
            dark[size_t(row) * columns + column] = darkPixels * 2 > (x1 - x0) * (y1 - y0);
        }
    }

    QImage page(grey.size(), QImage::Format_Grayscale8);
    page.fill(255);
    bool found = false;
    std::vector<char> seen(dark.size(), 0);
    std::vector<int> stack;
    for (size_t start = 0; start < dark.size(); ++start) {
        if (!dark[start] || seen[start])
            continue;
        // One connected dark region: its bounding box in tiles.
        int left = columns, top = rows, right = -1, bottom = -1, tiles = 0;
        stack.assign(1, int(start));
        seen[start] = 1;
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            const int column = index % columns;
            const int row = index / columns;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            ++tiles;
            const int neighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& [dx, dy] : neighbours) {
                const int c = column + dx;
                const int r = row + dy;
                const size_t next = size_t(r) * columns + c;
                if (c >= 0 && c < columns && r >= 0 && r < rows && dark[next] && !seen[next]) {
                    seen[next] = 1;
                    stack.push_back(int(next));
                }
            }
        }
        // A region narrower than a short word holds no text worth a reading.
        if (right - left + 1 < kMinRegionTiles)
            continue;
        // One tile more on each side: the tiles at a region's edge are only partly dark.
        const QRect box = QRect(QPoint((left - 1) * tile, (top - 1) * tile),
                                QPoint((right + 2) * tile - 1, (bottom + 2) * tile - 1))
                              .intersected(grey.rect());
        // Inverted, a mid-grey background (a coloured selection) would stay mid-grey and its
        // text faint: the region's own background, the median grey of its dark tiles, becomes
        // white. The light page in the tiles around it would turn into a black frame, which
        // Tesseract reads as a glyph or lets hide the line: light pixels reached from the box's
        // edge without crossing the region are the page and stay white, the light ones the
        // region encloses (its text) are inverted.
        const auto darkTile = [&](int x, int y) {
            return dark[size_t(y / tile) * columns + size_t(x / tile)] != 0;
        };
        Histogram regionHistogram{};
        quint64 pixels = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const uchar* from = grey.constScanLine(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                if (darkTile(x, y)) {
                    ++regionHistogram[from[x]];
                    ++pixels;
                }
            }
        }
        const int white = std::max(1, 255 - medianOf(regionHistogram, pixels));

        const int boxWidth = box.width();
        std::vector<char> outside(size_t(boxWidth) * size_t(box.height()), 0);
        std::vector<int> open;
        const auto reach = [&](int x, int y) {
            const size_t at = size_t(y - box.top()) * boxWidth + size_t(x - box.left());
            if (outside[at] || grey.constScanLine(y)[x] < darkBelow)
                return;
            outside[at] = 1;
            open.push_back(int(at));
        };
        for (int x = box.left(); x <= box.right(); ++x) {
            reach(x, box.top());
            reach(x, box.bottom());
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            reach(box.left(), y);
            reach(box.right(), y);
        }
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = box.left() + at % boxWidth;
            const int y = box.top() + at / boxWidth;
            if (x > box.left())
                reach(x - 1, y);
            if (x < box.right())
                reach(x + 1, y);
            if (y > box.top())
                reach(x, y - 1);
            if (y < box.bottom())
                reach(x, y + 1);
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const uchar* from = grey.constScanLine(y);
            uchar* to = page.scanLine(y);
            const char* onPage = outside.data() + size_t(y - box.top()) * boxWidth;
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!onPage[x - box.left()])
                    to[x] = uchar(std::min(255, (255 - from[x]) * 255 / white));
            }
        }
        found = true;
    }
    return found ? page : QImage();
}
