/*
 * Exposes the light palette, the three font families, eight fixed text fonts, font makers for the
 * headline, body and label faces, and the shared timings to QML. It does this through constant
 * properties and invokable methods. Colors and families are looked up in AppColors and AppFonts on
 * every read, so the class keeps no state of its own. Because every property is CONSTANT, QML
 * reads each value once and never waits for a change signal. textRole bundles one named role's
 * font, color and line height into a single map.
 */
#pragma once

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantMap>

// The light theme as QML sees it (the singleton "Theme"): palette roles, the eight text roles,
// the style makers of the three faces, and the timings shared by the components.
class AppTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor primaryBlue READ primaryBlue CONSTANT)
    Q_PROPERTY(QColor lightBlue READ lightBlue CONSTANT)
    Q_PROPERTY(QColor navy READ navy CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor slate READ slate CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor chipGrey READ chipGrey CONSTANT)
    Q_PROPERTY(QColor hoverGrey READ hoverGrey CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor successGreen READ successGreen CONSTANT)
    Q_PROPERTY(QColor dangerRed READ dangerRed CONSTANT)

    Q_PROPERTY(QString headlineFamily READ headlineFamily CONSTANT)
    Q_PROPERTY(QString bodyFamily READ bodyFamily CONSTANT)
    Q_PROPERTY(QString labelFamily READ labelFamily CONSTANT)

    Q_PROPERTY(QFont largeHeadline READ largeHeadline CONSTANT)
    Q_PROPERTY(QFont mediumHeadline READ mediumHeadline CONSTANT)
    Q_PROPERTY(QFont largeTitle READ largeTitle CONSTANT)
    Q_PROPERTY(QFont mediumTitle READ mediumTitle CONSTANT)
    Q_PROPERTY(QFont mediumBody READ mediumBody CONSTANT)
    Q_PROPERTY(QFont smallBody READ smallBody CONSTANT)
    Q_PROPERTY(QFont largeLabel READ largeLabel CONSTANT)
    Q_PROPERTY(QFont smallLabel READ smallLabel CONSTANT)

    Q_PROPERTY(int fastDuration READ fastDuration CONSTANT)
    Q_PROPERTY(int mediumDuration READ mediumDuration CONSTANT)
    Q_PROPERTY(int themeChangeDuration READ themeChangeDuration CONSTANT)
    Q_PROPERTY(int tooltipDelay READ tooltipDelay CONSTANT)

public:
    // The constructor only takes the usual QObject parent; every value comes from static lookups,
    // so instances do not differ.
    explicit AppTheme(QObject* parent = nullptr);

    // Each color getter passes its role to AppColors::color on every call; nothing is cached here.
    // Because the properties are CONSTANT, QML never rereads them, so a palette that changed later
    // would not reach bindings that already exist.
    QColor primaryBlue() const { return AppColors::color(AppColors::primaryBlue); }
    QColor lightBlue() const { return AppColors::color(AppColors::lightBlue); }
    QColor navy() const { return AppColors::color(AppColors::navy); }
    QColor ink() const { return AppColors::color(AppColors::ink); }
    QColor slate() const { return AppColors::color(AppColors::slate); }
    QColor muted() const { return AppColors::color(AppColors::muted); }
    QColor chipGrey() const { return AppColors::color(AppColors::chipGrey); }
    QColor hoverGrey() const { return AppColors::color(AppColors::hoverGrey); }
    QColor pageBackground() const { return AppColors::color(AppColors::pageBackground); }
    QColor hairline() const { return AppColors::color(AppColors::hairline); }
    QColor outline() const { return AppColors::color(AppColors::outline); }
    QColor successGreen() const { return AppColors::color(AppColors::successGreen); }
    QColor dangerRed() const { return AppColors::color(AppColors::dangerRed); }

    // The family names come from AppFonts per face (headline, body, label), again on every call
    // with no cache.
    QString headlineFamily() const { return AppFonts::family(FontFace::headline); }
    QString bodyFamily() const { return AppFonts::family(FontFace::body); }
    QString labelFamily() const { return AppFonts::family(FontFace::label); }

    // The eight fixed text fonts are static, so C++ can use them without an instance; QML reaches
    // them through the CONSTANT properties above.
    static QFont largeHeadline();
    static QFont mediumHeadline();
    static QFont largeTitle();
    static QFont mediumTitle();
    static QFont mediumBody();
    static QFont smallBody();
    static QFont largeLabel();
    static QFont smallLabel();

    // Hover and state changes; slides, fades and width changes; the theme's own change.
    static constexpr int fastDuration() { return 160; }
    // These are constexpr, so C++ callers can use them as compile-time constants while QML reads
    // the same numbers through the properties.
    static constexpr int mediumDuration() { return 280; }
    static constexpr int themeChangeDuration() { return 200; }
    static constexpr int tooltipDelay() { return 450; }

    // One text role: {"font", "color", "lineHeight"} (lineHeight 1 when the role sets none).
    Q_INVOKABLE QVariantMap textRole(const QString& role) const;

    // Makes a headline-face font from the caller's weight and size; letter spacing defaults to 0.
    Q_INVOKABLE QFont headline(int weight, qreal size, qreal letterSpacing = 0) const;
    // Both arguments have defaults, so body() called from QML gives size 14 at weight 400.
    Q_INVOKABLE QFont body(qreal size = 14, int weight = 400) const;
    // Size is required here; weight defaults to 400 and letter spacing to 0.
    Q_INVOKABLE QFont label(qreal size, int weight = 400, qreal letterSpacing = 0) const;

    // Callable from QML with a color and an opacity.
    Q_INVOKABLE QColor alpha(const QColor& color, qreal opacity) const;
};
