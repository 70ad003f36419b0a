import QtQuick
import Lorimek

// One keyboard shortcut: its keys on a chip, then what it does.
Row {
    id: row

    property string keys
    property string label

    spacing: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: keys.replace(/\s+/g, " ") + ": " + label

    Rectangle {
        width: Math.max(64, keyText.implicitWidth + 20)
        height: 28
        radius: 6
        color: "white"
        border.width: 1
        border.color: Theme.outline
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            height: 2
            radius: 1
            color: Theme.chipGrey
        }
        Text {
            id: keyText
            anchors.centerIn: parent
            text: row.keys
            font: Theme.label(12, Font.Medium)
            color: Theme.ink
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font: Theme.body(14)
        color: Theme.slate
    }
}
