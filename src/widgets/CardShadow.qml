import QtQuick
import Lorimek

// A soft box shadow around its parent, drawn from one small nine-patch image that every shadow
// of the same look shares: nothing is blurred per item, so cards scroll in without cost.
BorderImage {
    id: root

    property color color: Qt.rgba(0, 0, 0, 0.04)
    property real blur: 4
    property real spread: 0
    property real offsetY: 2
    property real radius: 8
    readonly property int margin: ShadowImages.margin(blur, spread)
    readonly property int patch: ShadowImages.border(blur, spread, radius)

    x: -margin
    y: -margin + offsetY
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0
    source: ShadowImages.source(color, blur, spread, radius)
    border.left: patch
    border.right: patch
    border.top: patch
    border.bottom: patch
    horizontalTileMode: BorderImage.Stretch
    verticalTileMode: BorderImage.Stretch
    smooth: true
}
