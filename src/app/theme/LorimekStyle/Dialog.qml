import QtQuick
import QtQuick.Templates as T
import Lorimek

T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 24
    topPadding: 20

    background: Rectangle {
        radius: 16
        color: "white"
        border.width: 1
        border.color: Theme.outline
    }

    header: Text {
        text: control.title
        visible: control.title
        font: Theme.largeTitle
        color: Theme.ink
        elide: Text.ElideRight
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0.06, 0.09, 0.16, 0.35) }
    T.Overlay.modeless: Rectangle { color: Qt.rgba(0.06, 0.09, 0.16, 0.12) }
}
