import QtQuick
import Lorimek

// The window's floating snack bar: the message of `snackBar` on the ink background, bottom
// centre, for as long as the model shows it.
Item {
    id: root

    objectName: "snackBar"
    readonly property bool shown: snackBar.visible

    width: Math.min(560, Math.max(240, label.implicitWidth + 48))
    height: label.implicitHeight + 28
    opacity: shown ? 1 : 0
    visible: opacity > 0
    transform: Translate { y: root.shown ? 0 : 12; Behavior on y { NumberAnimation { duration: Theme.fastDuration; easing.type: Easing.OutCubic } } }
    Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: snackBar.text

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.ink
    }
    Text {
        id: label
        objectName: "snackBarText"
        anchors.verticalCenter: parent.verticalCenter
        x: 24
        width: root.width - 48
        text: snackBar.text
        font: Theme.body(13)
        color: "white"
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    TapHandler { onTapped: snackBar.dismiss() }
}
