import QtQuick
import QtQuick.Controls
import Lorimek

// A small round button over a card: a white disc at 90 % with a soft shadow and a 16 icon; its
// tooltip is also its accessible name.
Item {
    id: button

    property string icon
    property color iconColor: Theme.slate
    property string tooltip
    readonly property alias hovered: area.containsMouse
    signal clicked()

    implicitWidth: 32
    implicitHeight: 32

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: button.clicked()

    CardShadow {
        radius: 16
        blur: 4
        offsetY: 2
        color: Qt.rgba(0, 0, 0, 0.10)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.9)
    }
    AppIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        name: button.icon
        color: button.iconColor
    }
    // A mouse area takes the press, so the card below never sees this click.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    ToolTip.visible: area.containsMouse && tooltip.length > 0
    ToolTip.text: tooltip
    ToolTip.delay: Theme.tooltipDelay
}
