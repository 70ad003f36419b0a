import QtQuick
import QtQuick.Controls
import Lorimek

// The centred block shown when a page has nothing to show: icon in a glowing circle, title,
// message and an optional action.
FadeIn {
    id: root

    property string icon: "image"
    property string title
    property string message
    property string actionText
    property string actionIcon
    signal actionTriggered()

    width: Math.min(420, parent ? parent.width : 420)
    implicitHeight: column.implicitHeight
    delay: 0

    Column {
        id: column
        width: root.width
        spacing: 0

        Item {
            width: parent.width
            height: 96

            BoxShadow {
                anchors.centerIn: parent
                width: 96
                height: 96
                radius: 48
                color: Theme.alpha(Theme.primaryBlue, 0.15)
                blur: 24
                spread: -4
                offsetY: 4
            }
            Rectangle {
                anchors.centerIn: parent
                width: 96
                height: 96
                radius: 48
                border.width: 1
                border.color: Theme.alpha(Theme.primaryBlue, 0.25)
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.alpha(Theme.primaryBlue, 0.10) }
                    GradientStop { position: 1; color: Theme.alpha(Theme.lightBlue, 0.04) }
                }
                AppIcon {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    name: root.icon
                    brandGradient: true
                }
            }
        }
        Item { width: 1; height: 24 }
        GradientText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            height: implicitHeight
            text: root.title
            style: Theme.largeTitle
        }
        Item { width: 1; height: 8 }
        AppText {
            width: parent.width
            role: "mediumBody"
            text: root.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 24; visible: root.actionText.length > 0 }
        Button {
            objectName: "emptyStateAction"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.actionText.length > 0
            text: root.actionText
            icon.name: root.actionIcon
            onClicked: root.actionTriggered()
            Accessible.name: root.actionText
        }
    }
}
