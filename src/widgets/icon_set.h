#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

// The application's icons: 24 by 24 line drawings of our own, turned into SVG documents in a
// given colour (or the brand gradient).
class IconSet {
public:
    static bool contains(const QString& name);
    static QStringList names();
    // An SVG document for `name`; an empty one for an unknown name.
    static QByteArray svg(const QString& name, const QColor& color, bool brandGradient = false);
};
