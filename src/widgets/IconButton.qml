import QtQuick
import QtQuick.Controls
import Lorimek

// A small round button holding one icon, with the tooltip as its accessible name. Space, Enter
// and a click press it.
AbstractButton {
    id: control

    property string iconName
    property real iconSize: 18
    property color iconColor: Theme.muted
    property color hoverIconColor: Theme.ink
    property color hoverBackground: Theme.chipGrey
    property string tip

    implicitWidth: 32
    implicitHeight: 32
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.onPressAction: control.clicked()

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: width / 2
        color: control.down ? Theme.hoverGrey : control.hovered ? control.hoverBackground : "transparent"
        border.width: control.visualFocus ? 1.5 : 0
        border.color: Theme.primaryBlue
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: control.iconSize
            height: control.iconSize
            name: control.iconName
            color: control.hovered || control.visualFocus ? control.hoverIconColor : control.iconColor
        }
    }

    ToolTip.visible: control.hovered && control.tip.length > 0
    ToolTip.text: control.tip
    ToolTip.delay: Theme.tooltipDelay
}
