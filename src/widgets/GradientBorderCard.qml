import QtQuick
import Lorimek

// A frosted white card with a hairline (or, highlighted, blue) border and a soft shadow (or,
// highlighted, a blue glow); padding 24.
Item {
    id: root

    default property alias content: holder.data
    property bool highlighted: false
    property real padding: 24

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    BoxShadow {
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.04)
        blur: 6
        offsetY: 2
        opacity: root.highlighted ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }
    }
    BoxShadow {
        anchors.fill: parent
        radius: 16
        color: Theme.alpha(Theme.primaryBlue, 0.15)
        blur: 24
        spread: -4
        offsetY: 4
        opacity: root.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: root.highlighted ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(1, 1, 1, 0.75)
        border.width: 1
        border.color: root.highlighted ? Theme.alpha(Theme.primaryBlue, 0.30) : Theme.hairline
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
        Behavior on border.color { ColorAnimation { duration: Theme.fastDuration } }
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
