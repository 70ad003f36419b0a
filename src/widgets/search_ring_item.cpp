#include "widgets/search_ring_item.h"

#include "app/theme/app_colors.h"

#include <QConicalGradient>
#include <QPainter>

namespace {
// The sweep at full strength: at pulse 0 and at the pulse's peak.
constexpr std::array<qreal, 5> calm{0.35, 0.2, 0.35, 0.15, 0.35};
constexpr std::array<qreal, 5> peak{0.5, 0.3, 0.5, 0.15, 0.5};
} // namespace

SearchRingItem::SearchRingItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SearchRingItem::setPart(Part part)
{
    if (part != m_part) {
        m_part = part;
        emit partChanged();
        update();
    }
}

std::array<qreal, 5> SearchRingItem::stopOpacities(Part part)
{
    if (part == Part::Base) {
        return calm;
    }
    // Drawn over the calm part, this opacity makes the two together reach the peak.
    std::array<qreal, 5> added{};
    for (std::size_t i = 0; i < added.size(); ++i) {
        added[i] = (peak[i] - calm[i]) / (1.0 - calm[i]);
    }
    return added;
}

void SearchRingItem::paint(QPainter* painter)
{
    const std::array<qreal, 5> a = stopOpacities(m_part);
    // A clockwise sweep: Qt's conical gradient runs counter-clockwise, so the stops are
    // mirrored. The ring turns it clockwise by rotating this item.
    QConicalGradient gradient(QPointF(width() / 2, height() / 2), 0.0);
    gradient.setColorAt(1.0, AppColors::withAlpha(AppColors::primaryBlue, a[0]));
    gradient.setColorAt(0.75, AppColors::withAlpha(AppColors::navy, a[1]));
    gradient.setColorAt(0.5, AppColors::withAlpha(AppColors::lightBlue, a[2]));
    gradient.setColorAt(0.25, AppColors::withAlpha(AppColors::primaryBlue, a[3]));
    gradient.setColorAt(0.0, AppColors::withAlpha(AppColors::primaryBlue, a[4]));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRect(QRectF(0, 0, width(), height()));
}
