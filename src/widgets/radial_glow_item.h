#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>

// A soft circular glow: a radial gradient over the item's circle through the given colours,
// evenly spaced from the centre to the rim.
class RadialGlowItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)

public:
    explicit RadialGlowItem(QQuickItem* parent = nullptr);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList& colors);

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

signals:
    void colorsChanged();

private:
    // A glow has no detail to lose: it is painted at this fraction of its size and stretched.
    // The page's two glows are 600 and 700 wide; painted in full they were the largest part of
    // drawing the shell's first frame without a graphics device.
    static constexpr int detailDivisor = 4;

    QVariantList m_colors;
};
