import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Whether indexing is under way: the current file or the queue, or that all is indexed.
Rectangle {
    id: footer

    objectName: "indexingFooter"
    property bool compact: false

    height: compact ? 48 : 44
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
            name: "check_circle"
            color: Theme.successGreen
        }
    }

    Text {
        objectName: "indexingText"
        visible: !footer.compact
        anchors.left: iconSlot.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: shellModel.indexingText
        font: Theme.body(11.5, Font.Medium)
        color: Theme.slate
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        clip: true
    }

    HoverHandler { id: hover }
    ToolTip.visible: footer.compact && hover.hovered
    ToolTip.text: shellModel.indexingText
    ToolTip.delay: Theme.tooltipDelay
}
