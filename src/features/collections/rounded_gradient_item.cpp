/*
 * Draws a box filled with a diagonal gradient for QML. Each setter stores a value only when it
 * differs from the current one and then calls changed(), which emits the one appearanceChanged
 * signal shared by all four properties and schedules a repaint. paint() rebuilds the shape every
 * time from the current size and properties.
 */
#include "features/collections/rounded_gradient_item.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

RoundedGradientItem::RoundedGradientItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedGradientItem::changed()
{
    emit appearanceChanged();
    update();
}

void RoundedGradientItem::setFrom(const QColor& color)
{
    if (color != m_from) {
        m_from = color;
        changed();
    }
}

void RoundedGradientItem::setTo(const QColor& color)
{
    if (color != m_to) {
        m_to = color;
        changed();
    }
}

void RoundedGradientItem::setRadius(qreal radius)
{
    if (!qFuzzyCompare(radius, m_radius)) {
        m_radius = radius;
        changed();
    }
}

void RoundedGradientItem::setTopOnly(bool topOnly)
{
    if (topOnly != m_topOnly) {
        m_topOnly = topOnly;
        changed();
    }
}

void RoundedGradientItem::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) {
        return;
    }
    // The radius is capped at half the shorter side so opposite corners cannot overlap: a 100×40
    // box with radius 30 draws with 20, and a negative radius draws with 0.
    const qreal r = std::clamp<qreal>(m_radius, 0, std::min(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    // Uniting with a strip r tall along the bottom edge covers both bottom arcs; with r at 0 the
    // box is already square, so the step is skipped.
    if (m_topOnly && r > 0) {
        // Square off the bottom corners.
        QPainterPath bottom;
        bottom.addRect(QRectF(0, box.height() - r, box.width(), r));
        path = path.united(bottom);
    }
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, gradient);
}
