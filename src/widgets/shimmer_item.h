#pragma once

#include <QQuickPaintedItem>

// The loading placeholder's band: a blue diagonal band over chip grey at animation value
// `progress` (0 to 1, driven from QML).
class ShimmerItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit ShimmerItem(QQuickItem* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void progressChanged();
    void radiusChanged();

private:
    qreal m_progress = 0;
    qreal m_radius = 0;
};
