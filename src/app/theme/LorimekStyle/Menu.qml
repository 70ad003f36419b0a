import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Lorimek
import "qrc:/widgets"

T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: 6
    // As wide as the widest entry shown (a ListView has no width of its own), up to a limit
    // past which long names are cut with an ellipsis.
    contentWidth: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.visible)
                widest = Math.max(widest, item.implicitWidth)
        }
        return Math.min(widest, 360)
    }
    overlap: 1

    delegate: MenuItem { }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Item {
        implicitWidth: 200
        BoxShadow {
            anchors.fill: parent
            radius: 8
            blur: 8
            offsetY: 2
            color: Qt.rgba(0, 0, 0, 0.04)
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "white"
            border.width: 1
            border.color: Theme.outline
        }
    }
}
