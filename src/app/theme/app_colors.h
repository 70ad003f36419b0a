#pragma once

#include <QColor>
#include <QRgb>

// The light theme's palette. Values are ARGB; names are the roles the screens use.
struct AppColors {
    static constexpr QRgb primaryBlue = 0xFF3B82F6;
    static constexpr QRgb lightBlue = 0xFF60A5FA;
    static constexpr QRgb navy = 0xFF1E3A8A;
    static constexpr QRgb ink = 0xFF0F172A;
    static constexpr QRgb slate = 0xFF334155;
    static constexpr QRgb muted = 0xFF64748B;
    static constexpr QRgb chipGrey = 0xFFE8EEF5;
    static constexpr QRgb hoverGrey = 0xFFE1E8F0;
    static constexpr QRgb pageBackground = 0xFFF0F4F8;
    static constexpr QRgb hairline = 0x0F000000;
    static constexpr QRgb outline = 0x1A000000;
    static constexpr QRgb successGreen = 0xFF10B981;
    static constexpr QRgb dangerRed = 0xFFEF4444;

    static QColor color(QRgb argb) { return QColor::fromRgba(argb); }
    static QColor withAlpha(QRgb argb, qreal opacity)
    {
        QColor c = QColor::fromRgba(argb);
        c.setAlphaF(qBound(0.0, opacity, 1.0));
        return c;
    }
};

// One box shadow: colour, blur radius, spread and offset, as the shared components draw it.
struct ShadowSpec {
    QColor color;
    qreal blur = 0;
    qreal spread = 0;
    qreal offsetY = 0;

    // A soft black shadow at 4 % opacity.
    static ShadowSpec elevation(qreal blur, qreal y = 2)
    {
        return {QColor(0, 0, 0, qRound(0.04 * 255)), blur, 0, y};
    }
    // A coloured halo at 15 % opacity, 4 below the box.
    static ShadowSpec glow(const QColor& color, qreal blur, qreal spread)
    {
        QColor c = color;
        c.setAlphaF(0.15);
        return {c, blur, spread, 4};
    }
};
