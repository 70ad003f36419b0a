/*
 * Fills the item's ellipse with a radial gradient through the colours list and renders it into a
 * texture a quarter of the item's size each way, which the scene graph stretches to fit. A new
 * list repaints only when it differs from the current one.
 */
#include "widgets/radial_glow_item.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

RadialGlowItem::RadialGlowItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RadialGlowItem::setColors(const QVariantList& colors)
{
    if (colors == m_colors) {
        return;
    }
    m_colors = colors;
    emit colorsChanged();
    update();
}

void RadialGlowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Rounds up and keeps at least 1: a 601-wide item gets a 151-pixel texture, and a zero-sized
    // item still has a 1 by 1 texture.
    setTextureSize(QSize(qMax(1, qCeil(newGeometry.width() / detailDivisor)),
                         qMax(1, qCeil(newGeometry.height() / detailDivisor))));
}

void RadialGlowItem::paint(QPainter* painter)
{
    if (m_colors.size() < 2) {
        return;
    }
    const QPointF centre(width() / 2, height() / 2);
    QRadialGradient gradient(centre, qMin(width(), height()) / 2);
    for (int i = 0; i < m_colors.size(); ++i) {
        // Stops are evenly spaced: three colours fall at 0, 0.5 and 1. Lists shorter than two
        // return early, which keeps this division away from zero.
        gradient.setColorAt(qreal(i) / (m_colors.size() - 1), m_colors.at(i).value<QColor>());
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(QRectF(0, 0, width(), height()));
}
