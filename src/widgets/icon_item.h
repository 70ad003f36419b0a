/*
 * Declares a painted QML item whose name, colour and brandGradient properties each emit a signal
 * and request a repaint when set. paint() turns the three into SVG through IconSet and draws it
 * centred in a square as wide as the item's shorter side.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

// An icon of IconSet drawn at the item's size in one colour or the brand gradient.
class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(
        bool brandGradient READ brandGradient WRITE setBrandGradient NOTIFY brandGradientChanged)

public:
    explicit IconItem(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool brandGradient() const { return m_brandGradient; }
    void setBrandGradient(bool on);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void brandGradientChanged();

private:
    QString m_name;
    // Black is used until a colour is set. brandGradient, when on, overrides the colour.
    QColor m_color = Qt::black;
    bool m_brandGradient = false;
};
