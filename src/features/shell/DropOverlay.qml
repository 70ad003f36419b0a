import QtQuick
import Lorimek
import "qrc:/widgets"

// What the window shows while files are dragged over it: a veil of the page colour and, in its
// centre, a card that says a drop indexes them. Takes no pointer input.
Item {
    id: overlay

    objectName: "dropOverlay"
    property bool shown: false

    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: false
    Behavior on opacity { NumberAnimation { duration: Theme.fastDuration; easing.type: Easing.OutCubic } }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Drop to index"
    Accessible.description: hint.text

    Rectangle {
        anchors.fill: parent
        color: Theme.alpha(Theme.pageBackground, 0.85)
    }

    Item {
        id: card
        anchors.centerIn: parent
        width: 500
        height: column.implicitHeight + 64
        scale: overlay.shown ? 1 : 0.96
        Behavior on scale { NumberAnimation { duration: Theme.mediumDuration; easing.type: Easing.OutCubic } }

        BoxShadow {
            anchors.fill: parent
            radius: 20
            color: Theme.alpha(Theme.primaryBlue, 0.22)
            blur: 40
            spread: -6
            offsetY: 10
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "white"
            border.width: 2
            border.color: Theme.primaryBlue
        }
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 0

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                radius: 44
                color: Theme.alpha(Theme.primaryBlue, 0.08)
                AppIcon {
                    anchors.centerIn: parent
                    width: 56
                    height: 56
                    name: "add_photo"
                    color: Theme.primaryBlue
                }
            }
            Item { width: 1; height: 20 }
            Text {
                objectName: "dropTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Drop to index"
                font: Theme.headline(Font.Bold, 22)
                color: Theme.ink
            }
            Item { width: 1; height: 8 }
            Text {
                id: hint
                width: parent.width
                text: "Images are added to your library and become searchable in seconds"
                font: Theme.body(13)
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.3
            }
        }
    }
}
