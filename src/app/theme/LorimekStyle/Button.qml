import QtQuick
import QtQuick.Templates as T
import Lorimek

// Filled by default (primary blue, white text); `flat` gives the text button.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: flat ? 12 : 24
    rightPadding: flat ? 12 : 24
    topPadding: flat ? 8 : 12
    bottomPadding: flat ? 8 : 12
    spacing: 8
    font: control.flat ? Theme.body(13, Font.Medium) : Theme.body(13, Font.DemiBold)

    HoverHandler { cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.flat ? Theme.slate : "white"
        opacity: control.enabled ? 1 : 0.5
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 8
        color: control.flat ? (control.down ? Theme.hoverGrey : control.hovered ? Theme.chipGrey : "transparent")
                            : (control.enabled ? Theme.primaryBlue : Theme.alpha(Theme.primaryBlue, 0.45))
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: !control.flat
            color: Qt.rgba(1, 1, 1, (control.hovered || control.down) && control.enabled ? 0.12 : 0)
        }
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }
}
