#pragma once

#include <QColor>
#include <QQuickPaintedItem>

// A box filled with a diagonal gradient (top left to bottom right), its top corners rounded
// (and the bottom ones too unless `topOnly`): the colour fallback of a collection's cover.
class RoundedGradientItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY appearanceChanged)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY appearanceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(bool topOnly READ topOnly WRITE setTopOnly NOTIFY appearanceChanged)

public:
    explicit RoundedGradientItem(QQuickItem* parent = nullptr);

    QColor from() const { return m_from; }
    void setFrom(const QColor& color);
    QColor to() const { return m_to; }
    void setTo(const QColor& color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool topOnly() const { return m_topOnly; }
    void setTopOnly(bool topOnly);

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();

private:
    void changed();

    QColor m_from = Qt::transparent;
    QColor m_to = Qt::transparent;
    qreal m_radius = 0;
    bool m_topOnly = true;
};
