#pragma once

#include <QFont>
#include <QString>

// The three type faces of the theme and the style makers over them. The faces are bundled under
// assets/fonts and registered by load(); a face that fails to load falls back to a system face
// of the same kind (Inter, then the platform's sans-serif, for headlines; the platform's
// sans-serif for body text; its monospace face for labels).
enum class FontFace { headline, body, label };

class AppFonts {
public:
    // Registers the bundled files (idempotent). Returns false when any face is missing.
    static bool load();
    static bool isBundled(FontFace face);
    // The family to ask for at `weight`: the bundled file closest to that weight.
    static QString family(FontFace face, int weight = QFont::Normal);

    // Sizes are logical pixels; fractional sizes keep their fraction.
    static QFont headline(int weight, qreal size, qreal letterSpacing = 0);
    static QFont body(qreal size = 14, int weight = QFont::Normal);
    static QFont label(qreal size, int weight = QFont::Normal, qreal letterSpacing = 0);

    static void applySize(QFont& font, qreal size);
};
