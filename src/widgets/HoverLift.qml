import QtQuick
import Lorimek

// On hover the child rises by 4 and gains a glow in `glowColor`; hand pointer.
Item {
    id: root

    default property alias content: holder.data
    property color glowColor: Theme.primaryBlue
    property real radius: 16
    readonly property alias hovered: handler.hovered
    property real lift: handler.hovered ? 1 : 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Behavior on lift { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

    HoverHandler {
        id: handler
        cursorShape: Qt.PointingHandCursor
    }

    Item {
        anchors.fill: parent
        transform: Translate { y: -4 * root.lift }

        BoxShadow {
            anchors.fill: parent
            opacity: root.lift
            visible: root.lift > 0
            radius: root.radius
            color: Theme.alpha(root.glowColor, 0.15)
            blur: 32
            spread: -8
            offsetY: 4
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }
}
