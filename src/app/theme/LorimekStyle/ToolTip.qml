import QtQuick
import QtQuick.Templates as T
import Lorimek
import "qrc:/widgets"

T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + 6 : 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 8
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    delay: Theme.tooltipDelay
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font: Theme.body(12)
        color: Theme.ink
        wrapMode: Text.Wrap
    }

    background: Item {
        BoxShadow {
            anchors.fill: parent
            radius: 4
            blur: 12
            offsetY: 2
            color: Qt.rgba(0, 0, 0, 0.04)
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "white"
            border.width: 1
            border.color: Theme.outline
        }
    }
}
