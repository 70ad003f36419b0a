import QtQuick
import QtQuick.Templates as T
import Lorimek

// Filled by default (primary blue, white text); `flat` gives the text button and `outlined` the
// outlined one. `icon.name` puts an icon of the application's set before the text.
T.Button {
    id: control

    property bool outlined: false
    readonly property bool filled: !flat && !outlined
    readonly property color foreground: filled ? "white" : Theme.slate

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: filled ? 24 : (outlined ? 18 : 12)
    rightPadding: filled ? 24 : (outlined ? 18 : 12)
    topPadding: filled || outlined ? 12 : 8
    bottomPadding: filled || outlined ? 12 : 8
    spacing: 8
    icon.width: 18
    icon.height: 18
    font: filled ? Theme.body(13, Font.DemiBold) : Theme.body(13, Font.Medium)

    Accessible.role: Accessible.Button
    Accessible.name: text

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    HoverHandler { cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Item {
        readonly property bool hasIcon: control.icon.name.length > 0
        readonly property real iconSpace: hasIcon ? control.icon.width + control.spacing : 0

        implicitWidth: iconSpace + label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, hasIcon ? control.icon.height : 0)
        opacity: control.enabled ? 1 : 0.5

        Row {
            anchors.centerIn: parent
            spacing: control.spacing

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.icon.name.length > 0
                width: control.icon.width
                height: control.icon.height
                name: control.icon.name
                color: control.foreground
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, control.availableWidth - parent.parent.iconSpace))
                text: control.text
                font: control.font
                color: control.foreground
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 8
        color: control.filled ? (control.enabled ? Theme.primaryBlue : Theme.alpha(Theme.primaryBlue, 0.45))
                              : (control.down ? Theme.hoverGrey : control.hovered ? Theme.chipGrey
                                 : control.outlined ? "white" : "transparent")
        border.width: control.outlined || (control.visualFocus && !control.filled) ? 1 : 0
        border.color: control.visualFocus ? Theme.primaryBlue : Theme.outline
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            visible: control.visualFocus && control.filled
            color: "transparent"
            border.width: 2
            border.color: Theme.alpha(Theme.primaryBlue, 0.45)
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control.filled
            color: Qt.rgba(1, 1, 1, (control.hovered || control.down) && control.enabled ? 0.12 : 0)
        }
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }
}
