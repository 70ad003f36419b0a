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

signals:
    void colorsChanged();

private:
    QVariantList m_colors;
};
