import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Placeholder viewer until the full one is built: the open screenshot over a dark backdrop,
// with its Close button. A click on the backdrop closes it too.
Item {
    id: viewer

    objectName: "imageViewer"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.06, 0.09, 0.16, 0.82)
        TapHandler { onTapped: viewerState.closeViewer() }
    }

    Image {
        objectName: "viewerImage"
        anchors.fill: parent
        anchors.margins: 72
        source: viewerState.imageSource
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        smooth: true
        TapHandler { }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        text: viewerState.title
        font: Theme.body(14, Font.Medium)
        color: "white"
        elide: Text.ElideMiddle
        width: Math.min(implicitWidth, parent.width - 160)
    }

    Rectangle {
        objectName: "viewerCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        width: 40
        height: 40
        radius: 20
        color: closeHover.hovered ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(1, 1, 1, 0.12)
        AppIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "close"
            color: "white"
        }
        HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: viewerState.closeViewer() }
        ToolTip.visible: closeHover.hovered
        ToolTip.text: "Close"
        ToolTip.delay: Theme.tooltipDelay
    }
}
