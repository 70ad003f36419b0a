import QtQuick
import Lorimek

// A box shadow behind the box this item fills: colour, blur radius, spread and offset.
Item {
    id: root

    property color color: Qt.rgba(0, 0, 0, 0.04)
    property real blur: 8
    property real spread: 0
    property real offsetX: 0
    property real offsetY: 2
    property real radius: 0

    BoxShadowPainter {
        id: painter
        x: -margin + root.offsetX
        y: -margin + root.offsetY
        width: root.width + 2 * margin
        height: root.height + 2 * margin
        color: root.color
        blur: root.blur
        spread: root.spread
        radius: root.radius
    }
}
