#include "widgets/shimmer_item.h"

#include "app/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>

ShimmerItem::ShimmerItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void ShimmerItem::paint(QPainter* painter)
{
    // In the box, with positions from its centre in half-widths and half-heights, the band at
    // animation value t runs from (3.6 t - 1.8, -0.2) to (3.6 t - 0.8, 0.2). At t = 0 and in
    // this strip's coordinates (the box is its last 1 / 2.8) that is from (0.5, 0.4) to
    // (1.9 / 2.8, 0.6) of its size.
    const qreal w = width(), h = height();
    QLinearGradient gradient(QPointF(0.5 * w, 0.4 * h), QPointF(w * 1.9 / 2.8, 0.6 * h));
    gradient.setColorAt(0, AppColors::color(AppColors::chipGrey));
    gradient.setColorAt(0.35, AppColors::withAlpha(AppColors::primaryBlue, 0.20));
    gradient.setColorAt(0.55, AppColors::withAlpha(AppColors::lightBlue, 0.15));
    gradient.setColorAt(1, AppColors::color(AppColors::chipGrey));
    painter->setPen(Qt::NoPen);
    // The translucent stops lie over chip grey, not over whatever is behind the box.
    painter->fillRect(QRectF(0, 0, w, h), AppColors::color(AppColors::chipGrey));
    painter->fillRect(QRectF(0, 0, w, h), gradient);
}
