import QtQuick
import QtQuick.Controls
import Lorimek

// A round button of the viewer's row: a white icon on white at 12 % (22 % under the pointer);
// its label is the tooltip and the accessible name.
Item {
    id: button

    property string icon
    property string label
    // False while something the button opened (a menu) covers the place of its tooltip.
    property bool tooltipAllowed: true
    signal activated()

    objectName: "viewerButton:" + label
    width: 44
    height: 44
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.activated()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            button.activated()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, area.containsMouse ? 0.22 : 0.12)
        border.width: button.activeFocus ? 2 : 0
        border.color: Qt.rgba(1, 1, 1, 0.85)
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }
    AppIcon {
        anchors.centerIn: parent
        width: 22
        height: 22
        name: button.icon
        color: "white"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }

    ToolTip.visible: button.tooltipAllowed && (area.containsMouse || button.activeFocus)
    ToolTip.text: label
    ToolTip.delay: Theme.tooltipDelay
}
