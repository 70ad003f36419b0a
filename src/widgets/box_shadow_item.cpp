/*
 * Paints a rounded box's soft shadow in software and caches the result. A property change emits
 * shapeChanged, which is connected to invalidate(); invalidate() drops the cached image and
 * schedules a repaint. paint() then re-renders only when the cache is empty or the item's pixel
 * size differs. render() draws the box as a greyscale mask, blurs it with three horizontal and
 * vertical running-sum box passes, and tints the result with the colour's alpha.
 */
#include "widgets/box_shadow_item.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur along rows (horizontal) or columns.
void boxBlur(std::vector<float>& data, int w, int h, int radius, bool horizontal)
{
    // A radius of 0 means no blur. That happens when sigma is small enough that passRadius rounds
    // to 0.
    if (radius <= 0) {
        return;
    }
    const int length = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    std::vector<float> line(length);
    // The divisor stays 2r+1 at the edges, where fewer samples lie inside the line. Samples
    // outside count as zero, so the shadow fades toward the image border.
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return horizontal ? data[size_t(l) * w + i] : data[size_t(i) * w + l];
        };
        for (int i = 0; i < length; ++i) {
            line[i] = at(i);
        }
        // The window for output 0 covers [-radius, radius], clipped to the line.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length) {
                sum += line[i];
            }
        }
        // Slides the window one step per output: the sample leaving at i-radius is subtracted and
        // the one entering at i+radius+1 is added, so each pass costs O(length) whatever the
        // radius.
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) {
                sum -= line[out];
            }
            if (in < length) {
                sum += line[in];
            }
        }
    }
}

} // namespace

BoxShadowItem::BoxShadowItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &BoxShadowItem::shapeChanged, this, &BoxShadowItem::invalidate);
}

void BoxShadowItem::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        emit shapeChanged();
    }
}

void BoxShadowItem::setBlur(qreal blur)
{
    if (blur != m_blur) {
        // Negative blur is clamped to 0, which sigmaFor maps to no blur.
        m_blur = qMax<qreal>(0, blur);
        emit shapeChanged();
    }
}

void BoxShadowItem::setSpread(qreal spread)
{
    if (spread != m_spread) {
        m_spread = spread;
        emit shapeChanged();
    }
}

void BoxShadowItem::setRadius(qreal radius)
{
    if (radius != m_radius) {
        m_radius = qMax<qreal>(0, radius);
        emit shapeChanged();
    }
}

qreal BoxShadowItem::margin() const
{
    // Must match the margin render() derives. Example: blur 8 gives sigma 8*0.57735+0.5 ≈ 5.12,
    // and with spread 0 the margin is ceil(15.36) = 16.
    return std::ceil(3 * sigmaFor(m_blur) + qMax<qreal>(0, m_spread));
}

void BoxShadowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item doesn't change the shadow's pixels, so only a size change drops the cache.
    if (newGeometry.size() != oldGeometry.size()) {
        invalidate();
    }
}

void BoxShadowItem::invalidate()
{
    m_cache = QImage();
    update();
}

QImage BoxShadowItem::render(const QSize& size, const QColor& color, qreal blur, qreal spread,
                             qreal radius)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0) {
        return {};
    }
    const qreal margin = std::ceil(3 * sigmaFor(blur) + qMax<qreal>(0, spread));
    // Positive spread grows the box past the blur margin; negative spread shrinks it by raising
    // the inset.
    const qreal inset = margin - spread;
    const QRectF box(inset, inset, w - 2 * inset, h - 2 * inset);
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(0);
    // A box too small for the image, or with negative size, leaves the mask empty and the shadow
    // fully transparent.
    if (box.width() > 0 && box.height() > 0) {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::white);
        const qreal r = qMax<qreal>(0, radius + spread);
        mp.drawRoundedRect(box, r, r);
    }
    std::vector<float> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            alpha[size_t(y) * w + x] = row[x] / 255.0f;
        }
    }
    // Three box passes approximate the Gaussian of the given sigma.
    const qreal sigma = sigmaFor(blur);
    // Box radius for three passes that approximate sigma. Example: sigma 5.12 gives sqrt(4*26.2+1)
    // ≈ 10.29, then (10.29-1)/2 ≈ 4.64, which rounds to 5, an 11-pixel window.
    const int passRadius = int(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, w, h, passRadius, true);
        boxBlur(alpha, w, h, passRadius, false);
    }
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const QRgb base = color.rgba();
    const float baseAlpha = qAlpha(base) / 255.0f;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = alpha[size_t(y) * w + x] * baseAlpha;
            // Each pixel gets the base RGB with alpha scaled by coverage, then is premultiplied to
            // match Format_ARGB32_Premultiplied.
            row[x] = qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base),
                                        qBound(0, int(a * 255.0f + 0.5f), 255)));
        }
    }
    return image;
}

void BoxShadowItem::paint(QPainter* painter)
{
    const int w = int(std::ceil(width()));
    const int h = int(std::ceil(height()));
    if (w <= 0 || h <= 0 || m_color.alpha() == 0) {
        return;
    }
    // A fully transparent colour returns before this point, so a hidden shadow never renders.
    if (m_cache.isNull() || m_cache.size() != QSize(w, h)) {
        m_cache = render(QSize(w, h), m_color, m_blur, m_spread, m_radius);
    }
    painter->drawImage(QPointF(0, 0), m_cache);
}
