import QtQuick
import Lorimek

// A box shadow behind the box this item fills: colour, blur radius, spread and offset. Drawn
// from one image per look and box height that stretches sideways, made off the interface
// thread and shared by every shadow alike: nothing is blurred per item, nor again while the box
// changes its width.
Item {
    id: root

    property color color: Qt.rgba(0, 0, 0, 0.04)
    property real blur: 8
    property real spread: 0
    property real offsetX: 0
    property real offsetY: 2
    property real radius: 0
    readonly property int margin: ShadowImages.margin(blur, spread)
    readonly property string source: ShadowImages.strip(color, blur, spread, radius, width, height)
    readonly property int patch: ShadowImages.stripBorder(blur, spread, radius, width)

    BorderImage {
        x: -root.margin + root.offsetX
        y: -root.margin + root.offsetY
        width: root.width + 2 * root.margin
        height: Math.ceil(root.height) + 2 * root.margin
        visible: root.width > 0 && root.height > 0
        source: visible ? root.source : ""
        border.left: root.patch
        border.right: root.patch
        horizontalTileMode: BorderImage.Stretch
        verticalTileMode: BorderImage.Stretch
        asynchronous: true
        smooth: true
    }
}
