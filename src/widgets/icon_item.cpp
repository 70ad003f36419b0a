#include "widgets/icon_item.h"

#include "widgets/icon_set.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace {

// Each icon drawn once per look and size: a screen shows the same few icons on many items, and
// drawing one parses its SVG. Items may paint on a render thread of their own window.
class IconImages {
public:
    QImage image(const QByteArray& svg, int pixels)
    {
        QByteArray key = svg;
        key.append(reinterpret_cast<const char*>(&pixels), sizeof pixels);
        const QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_images.object(key)) {
            return *cached;
        }
        QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(svg).render(&painter, QRectF(0, 0, pixels, pixels));
        painter.end();
        m_images.insert(key, new QImage(drawn));
        return drawn;
    }

private:
    QMutex m_mutex;
    // At most this many looks and sizes (a few kilobytes each).
    QCache<QByteArray, QImage> m_images{512};
};

IconImages& iconImages()
{
    static IconImages images;
    return images;
}

} // namespace

IconItem::IconItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void IconItem::setName(const QString& name)
{
    if (name == m_name) {
        return;
    }
    m_name = name;
    emit nameChanged();
    update();
}

void IconItem::setColor(const QColor& color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    emit colorChanged();
    update();
}

void IconItem::setBrandGradient(bool on)
{
    if (on == m_brandGradient) {
        return;
    }
    m_brandGradient = on;
    emit brandGradientChanged();
    update();
}

void IconItem::paint(QPainter* painter)
{
    const QByteArray svg = IconSet::svg(m_name, m_color, m_brandGradient);
    if (svg.isEmpty() || width() <= 0 || height() <= 0) {
        return;
    }
    const qreal side = qMin(width(), height());
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int pixels = qMax(1, qRound(side * ratio));
    QImage image = iconImages().image(svg, pixels);
    image.setDevicePixelRatio(ratio);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), image);
}
