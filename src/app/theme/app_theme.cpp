/*
 * Exposes the theme's named text styles and font makers to callers and delegates the font work to
 * AppFonts. textRole() looks a role name up in a fixed table of font maker, colour and line
 * height, and returns them as a map with font, color and lineHeight keys.
 */
#include "app/theme/app_theme.h"

AppTheme::AppTheme(QObject* parent)
    : QObject(parent)
{
}

QFont AppTheme::largeHeadline()
{
    // The -0.64 is absolute letter spacing in pixels, applied by make() through
    // QFont::AbsoluteSpacing.
    return AppFonts::headline(QFont::DemiBold, 32, -0.64);
}
QFont AppTheme::mediumHeadline()
{
    return AppFonts::headline(QFont::DemiBold, 24);
}
QFont AppTheme::largeTitle()
{
    return AppFonts::headline(QFont::DemiBold, 18);
}
QFont AppTheme::mediumTitle()
{
    return AppFonts::headline(QFont::DemiBold, 15);
}
QFont AppTheme::mediumBody()
{
    return AppFonts::body(16, QFont::Normal);
}
QFont AppTheme::smallBody()
{
    return AppFonts::body(14, QFont::Normal);
}
QFont AppTheme::largeLabel()
{
    return AppFonts::body(14, QFont::DemiBold);
}
QFont AppTheme::smallLabel()
{
    return AppFonts::label(12, QFont::Medium, 0.6);
}

QVariantMap AppTheme::textRole(const QString& role) const
{
    struct Role {
        const char* name;
        QFont (*font)();
        QRgb color;
        qreal lineHeight;
    };
    // The table stores font makers rather than fonts, so each call builds its font from the
    // registry as it stands then, including faces that load() registered after the first call.
    static const Role roles[] = {
        {"largeHeadline", &AppTheme::largeHeadline, AppColors::ink, 1},
        {"mediumHeadline", &AppTheme::mediumHeadline, AppColors::ink, 1},
        {"largeTitle", &AppTheme::largeTitle, AppColors::ink, 1},
        {"mediumTitle", &AppTheme::mediumTitle, AppColors::ink, 1},
        {"mediumBody", &AppTheme::mediumBody, AppColors::slate, 1.5},
        {"smallBody", &AppTheme::smallBody, AppColors::muted, 1.4},
        {"largeLabel", &AppTheme::largeLabel, AppColors::ink, 1},
        {"smallLabel", &AppTheme::smallLabel, AppColors::muted, 1},
    };
    for (const Role& r : roles) {
        if (role == QLatin1String(r.name)) {
            return {{QStringLiteral("font"), r.font()},
                    {QStringLiteral("color"), AppColors::color(r.color)},
                    {QStringLiteral("lineHeight"), r.lineHeight}};
        }
    }
    // An unknown name yields the smallBody entry; smallBody is in the table, so this recursion
    // ends after one step.
    return textRole(QStringLiteral("smallBody"));
}

QFont AppTheme::headline(int weight, qreal size, qreal letterSpacing) const
{
    return AppFonts::headline(weight, size, letterSpacing);
}

QFont AppTheme::body(qreal size, int weight) const
{
    return AppFonts::body(size, weight);
}

QFont AppTheme::label(qreal size, int weight, qreal letterSpacing) const
{
    return AppFonts::label(size, weight, letterSpacing);
}

// Opacity is clamped to 0–1, so alpha(c, 1.5) gives a fully opaque copy.
QColor AppTheme::alpha(const QColor& color, qreal opacity) const
{
    QColor c = color;
    c.setAlphaF(qBound(0.0, opacity, 1.0));
    return c;
}
