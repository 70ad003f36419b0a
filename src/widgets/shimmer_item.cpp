#include "widgets/shimmer_item.h"

#include "app/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>

ShimmerItem::ShimmerItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ShimmerItem::setProgress(qreal progress)
{
    if (progress == m_progress) {
        return;
    }
    m_progress = progress;
    emit progressChanged();
    update();
}

void ShimmerItem::setRadius(qreal radius)
{
    if (radius == m_radius) {
        return;
    }
    m_radius = radius;
    emit radiusChanged();
    update();
}

void ShimmerItem::paint(QPainter* painter)
{
    // Positions are measured from the centre in half-widths and half-heights.
    const qreal hw = width() / 2, hh = height() / 2;
    auto at = [&](qreal ax, qreal ay) { return QPointF(hw + ax * hw, hh + ay * hh); };
    const qreal t = m_progress;
    QLinearGradient gradient(at(3.6 * t - 1.8, -0.2), at(3.6 * t - 0.8, 0.2));
    gradient.setColorAt(0, AppColors::color(AppColors::chipGrey));
    gradient.setColorAt(0.35, AppColors::withAlpha(AppColors::primaryBlue, 0.20));
    gradient.setColorAt(0.55, AppColors::withAlpha(AppColors::lightBlue, 0.15));
    gradient.setColorAt(1, AppColors::color(AppColors::chipGrey));
    painter->setPen(Qt::NoPen);
    // The translucent stops lie over chip grey, not over whatever is behind the box.
    painter->setBrush(AppColors::color(AppColors::chipGrey));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    painter->setBrush(gradient);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
}
