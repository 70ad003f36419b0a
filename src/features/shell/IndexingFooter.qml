import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Whether indexing is under way: the current file or the queue, or that all is indexed. During a
// large run a second line counts the images done and left and estimates the time left.
Rectangle {
    id: footer

    objectName: "indexingFooter"
    property bool compact: false
    readonly property bool hasDetail: !compact && shellModel.indexingDetail !== ""

    height: compact ? 48 : (hasDetail ? 58 : 44)
    Accessible.role: Accessible.StatusBar
    Accessible.name: hasDetail ? shellModel.indexingText + ", " + shellModel.indexingDetail
                               : shellModel.indexingText
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.6)
    border.width: 1
    border.color: Theme.hairline

    Item {
        id: iconSlot
        x: footer.compact ? (footer.width - width) / 2 : 12
        anchors.verticalCenter: parent.verticalCenter
        width: 19
        height: 19

        SpinningSync {
            objectName: "spinningSync"
            anchors.centerIn: parent
            visible: shellModel.indexingBusy
        }
        AppIcon {
            objectName: "indexedCheck"
            anchors.fill: parent
            visible: !shellModel.indexingBusy
            name: shellModel.indexingStopped ? "warning" : shellModel.indexingPaused ? "pause" : "check_circle"
            color: shellModel.indexingStopped ? Theme.dangerRed : shellModel.indexingPaused ? Theme.muted : Theme.successGreen
        }
    }

    Column {
        visible: !footer.compact
        anchors.left: iconSlot.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "indexingText"
            width: parent.width
            text: shellModel.indexingText
            font: Theme.body(11.5, Font.Medium)
            color: Theme.slate
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        Text {
            objectName: "indexingDetail"
            visible: footer.hasDetail
            width: parent.width
            text: shellModel.indexingDetail
            font: Theme.body(10.5)
            color: Theme.slate
            opacity: 0.8
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: (footer.compact || footer.hasDetail) && hover.hovered
    ToolTip.text: footer.hasDetail || (footer.compact && shellModel.indexingDetail !== "")
                  ? shellModel.indexingText + "\n" + shellModel.indexingDetail
                  : shellModel.indexingText
    ToolTip.delay: Theme.tooltipDelay
}
