/*
 * Declares a QML-facing painted text item. Each of its properties (text, font,
 * horizontalAlignment) has a setter that returns early on an equal value and otherwise emits its
 * own notify signal.
 */
#pragma once

#include <QFont>
#include <QQuickPaintedItem>
#include <QString>

// Text filled with the brand gradient, the gradient spanning the text's own box.
class GradientTextItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY
                   horizontalAlignmentChanged)

public:
    explicit GradientTextItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    int horizontalAlignment() const { return m_alignment; }
    void setHorizontalAlignment(int alignment);

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void fontChanged();
    void horizontalAlignmentChanged();

private:
    void updateImplicitSize();

    QString m_text;
    QFont m_font;
    // Held as a plain int of Qt alignment flags, so paint() tests bits rather than comparing
    // against one value.
    int m_alignment = Qt::AlignLeft;
};
