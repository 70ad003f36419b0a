#pragma once

#include <QQuickPaintedItem>

// The search field's ring: a pill filled with a turning sweep of blues. The field covers all but
// the outer `thickness`. `turn` and `pulse` run from 0 to 1; `active` is the field's focus.
class SearchRingItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal turn READ turn WRITE setTurn NOTIFY changed)
    Q_PROPERTY(qreal pulse READ pulse WRITE setPulse NOTIFY changed)
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY changed)

public:
    explicit SearchRingItem(QQuickItem* parent = nullptr);

    qreal turn() const { return m_turn; }
    void setTurn(qreal turn);
    qreal pulse() const { return m_pulse; }
    void setPulse(qreal pulse);
    // 1 when the field is focused, 0.5 otherwise (animated in between).
    qreal strength() const { return m_strength; }
    void setStrength(qreal strength);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    qreal m_turn = 0;
    qreal m_pulse = 0;
    qreal m_strength = 0.5;
};
