import QtQuick
import Lorimek
import "qrc:/widgets"

// One category filter on the dashboard: blue when selected, grey on hover, white otherwise.
Item {
    id: chip

    property string label
    property bool selected: false
    signal activated()

    objectName: "categoryChip:" + label
    implicitWidth: text.implicitWidth + 32
    implicitHeight: 34
    activeFocusOnTab: true

    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: chip.activated()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            chip.activated()
            event.accepted = true
        }
    }

    CardShadow {
        radius: 8
        blur: 2
        offsetY: 1
        opacity: chip.selected ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: chip.selected ? Theme.primaryBlue : area.containsMouse ? Theme.hoverGrey : "white"
        border.width: 1
        border.color: chip.selected || chip.activeFocus ? Theme.primaryBlue : Theme.hairline
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
        Behavior on border.color { ColorAnimation { duration: Theme.fastDuration } }
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        font: Theme.body(12.5, chip.selected ? Font.DemiBold : Font.Medium)
        color: chip.selected ? "white" : Theme.ink
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.activated()
    }
}
