#include "widgets/search_ring_item.h"

#include "app/theme/app_colors.h"

#include <QConicalGradient>
#include <QPainter>

SearchRingItem::SearchRingItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SearchRingItem::setTurn(qreal turn)
{
    if (turn != m_turn) {
        m_turn = turn;
        emit changed();
        update();
    }
}

void SearchRingItem::setPulse(qreal pulse)
{
    if (pulse != m_pulse) {
        m_pulse = pulse;
        emit changed();
        update();
    }
}

void SearchRingItem::setStrength(qreal strength)
{
    if (strength != m_strength) {
        m_strength = strength;
        emit changed();
        update();
    }
}

void SearchRingItem::paint(QPainter* painter)
{
    const qreal p = m_pulse, b = m_strength;
    // A clockwise sweep turned clockwise by the rotation: Qt's conical gradient runs
    // counter-clockwise, so the stops are mirrored and the angle negated.
    QConicalGradient gradient(QPointF(width() / 2, height() / 2), -m_turn * 360.0);
    const qreal strong = (0.35 + 0.15 * p) * b;
    gradient.setColorAt(1.0, AppColors::withAlpha(AppColors::primaryBlue, strong));
    gradient.setColorAt(0.75, AppColors::withAlpha(AppColors::navy, (0.2 + 0.1 * p) * b));
    gradient.setColorAt(0.5, AppColors::withAlpha(AppColors::lightBlue, strong));
    gradient.setColorAt(0.25, AppColors::withAlpha(AppColors::primaryBlue, 0.15 * b));
    gradient.setColorAt(0.0, AppColors::withAlpha(AppColors::primaryBlue, strong));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    const qreal r = height() / 2;
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), r, r);
}
