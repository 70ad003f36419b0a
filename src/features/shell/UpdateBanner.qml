import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Offers a newer version: what it is, a download button and a dismiss button.
Item {
    id: banner

    objectName: "updateBanner"
    visible: updateBanner.visible
    width: Math.min(480, content.implicitWidth + 40)
    height: 72

    BoxShadow {
        anchors.fill: parent
        radius: 14
        blur: 24
        offsetY: 6
        color: Qt.rgba(0, 0, 0, 0.08)
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "white"
        border.width: 1
        border.color: Theme.hairline
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: "update"
            color: Theme.primaryBlue
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 240)
            spacing: 2
            Text {
                objectName: "updateTitle"
                width: Math.min(implicitWidth, 240)
                text: updateBanner.title
                font: Theme.body(14, Font.Bold)
                color: Theme.ink
                elide: Text.ElideRight
            }
            Text {
                objectName: "updateNotes"
                visible: updateBanner.notes.length > 0
                width: Math.min(implicitWidth, 240)
                text: updateBanner.notes
                font: Theme.body(12)
                color: Theme.muted
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Button {
            objectName: "downloadButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Download"
            onClicked: updateBanner.download()
        }
        Item {
            objectName: "dismissButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: dismissHover.hovered ? Theme.chipGrey : Theme.alpha(Theme.chipGrey, 0)
            }
            AppIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                name: "close"
                color: Theme.muted
            }
            HoverHandler { id: dismissHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: updateBanner.dismiss() }
            ToolTip.visible: dismissHover.hovered
            ToolTip.text: "Dismiss"
            ToolTip.delay: Theme.tooltipDelay
        }
    }
}
