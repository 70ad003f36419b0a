import QtQuick
import QtQuick.Controls
import Lorimek

// One of the window's own title-bar buttons.
Item {
    id: button

    property string icon
    property real iconSize: 18
    property string tooltip
    property bool danger: false
    readonly property alias hovered: hover.hovered
    signal clicked()

    width: 46
    height: 48

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: button.clicked()

    Rectangle {
        anchors.fill: parent
        color: button.hovered ? (button.danger ? Theme.dangerRed : Theme.hoverGrey) : Theme.alpha(Theme.hoverGrey, 0)
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }
    AppIcon {
        anchors.centerIn: parent
        width: button.iconSize
        height: button.iconSize
        name: button.icon
        color: button.hovered ? (button.danger ? "white" : Theme.ink) : Theme.slate
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.ArrowCursor
    }
    TapHandler {
        onTapped: button.clicked()
    }

    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip
    ToolTip.delay: Theme.tooltipDelay
}
