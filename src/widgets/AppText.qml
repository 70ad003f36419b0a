import QtQuick
import Lorimek

// Text in one of the theme's eight roles: largeHeadline, mediumHeadline, largeTitle,
// mediumTitle, mediumBody, smallBody, largeLabel, smallLabel.
Text {
    property string role: "smallBody"
    readonly property var _style: Theme.textRole(role)

    font: _style.font
    color: _style.color
    lineHeight: _style.lineHeight
    lineHeightMode: Text.ProportionalHeight
}
