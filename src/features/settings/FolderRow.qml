import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// One watched folder: its icon, its full path on one line and a remove button; a folder that is
// no longer on disk says so.
Rectangle {
    id: row

    property string path
    property bool missing: false
    signal removeRequested()

    implicitHeight: 44
    radius: 10
    color: Theme.alpha(Theme.chipGrey, 0.55)
    border.width: 1
    border.color: Theme.hairline

    Accessible.role: Accessible.ListItem
    Accessible.name: path
    Accessible.description: missing ? "Folder not found" : ""

    AppIcon {
        id: folderIcon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: row.missing ? "folder_off" : "folder"
        color: row.missing ? Theme.dangerRed : Theme.slate
    }
    Text {
        id: label
        objectName: "folderPath"
        anchors.left: folderIcon.right
        anchors.leftMargin: 10
        anchors.right: missingLabel.visible ? missingLabel.left : remove.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.path
        font: Theme.label(12.5)
        color: row.missing ? Theme.muted : Theme.ink
        elide: Text.ElideMiddle
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    Rectangle {
        id: missingLabel
        objectName: "folderMissing"
        anchors.right: remove.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: row.missing
        width: missingText.implicitWidth + 16
        height: 22
        radius: 11
        color: Theme.alpha(Theme.dangerRed, 0.10)
        Text {
            id: missingText
            anchors.centerIn: parent
            text: "Folder not found"
            font: Theme.body(11.5, Font.Medium)
            color: Theme.dangerRed
        }
    }
    IconButton {
        id: remove
        objectName: "removeFolder"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        iconName: "close"
        iconSize: 16
        iconColor: Theme.muted
        hoverIconColor: Theme.dangerRed
        hoverBackground: Theme.alpha(Theme.dangerRed, 0.08)
        tip: "Remove " + row.path
        onClicked: row.removeRequested()
    }
}
