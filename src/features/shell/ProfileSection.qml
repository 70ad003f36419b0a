import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Who is signed in (or a way to sign in); a click opens the profile or the sign-in page. Without
// a cloud backend it stands for the local library and opens its profile.
Item {
    id: section

    objectName: "profileSection"
    property bool compact: false
    readonly property alias hovered: hover.hovered
    readonly property real avatarSize: compact ? 32 : 36
    readonly property bool opensProfile: shellModel.signedIn || shellModel.localOnly

    height: compact ? 48 : 56
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: shellModel.profileSecondLine.length > 0
                     ? shellModel.profileName + ", " + shellModel.profileSecondLine
                     : shellModel.profileName
    Accessible.onPressAction: shellModel.openProfile()
    Keys.onReturnPressed: shellModel.openProfile()
    Keys.onEnterPressed: shellModel.openProfile()
    Keys.onSpacePressed: shellModel.openProfile()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.hoverGrey, section.hovered || section.activeFocus ? 0.7 : 0)
        border.width: section.activeFocus ? 1.5 : 0
        border.color: Theme.alpha(Theme.primaryBlue, 0.5)
        Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
    }

    Rectangle {
        id: avatar
        objectName: "avatar"
        x: section.compact ? (section.width - width) / 2 : 10
        anchors.verticalCenter: parent.verticalCenter
        width: section.avatarSize
        height: width
        radius: width / 2
        color: shellModel.signedIn ? Theme.primaryBlue : Theme.chipGrey

        Text {
            objectName: "avatarText"
            visible: shellModel.signedIn
            anchors.centerIn: parent
            text: shellModel.avatarText
            font: Theme.body(Math.max(1, avatar.width * 0.4), Font.Bold)
            color: "white"
        }
        AppIcon {
            visible: !shellModel.signedIn
            anchors.centerIn: parent
            width: avatar.width * 0.55
            height: width
            name: shellModel.localOnly ? "cloud_off" : "person"
            color: Theme.muted
        }
    }

    Column {
        visible: !section.compact
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        clip: true

        Text {
            objectName: "profileName"
            width: parent.width
            text: shellModel.profileName
            font: Theme.body(13.5, Font.DemiBold)
            color: Theme.ink
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Text {
            objectName: "profileSecondLine"
            visible: text.length > 0
            width: parent.width
            text: shellModel.profileSecondLine
            font: Theme.body(11.5)
            color: Theme.muted
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    AppIcon {
        id: trailing
        visible: !section.compact
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: section.opensProfile ? "chevron_right" : "login"
        color: section.hovered ? Theme.slate : Theme.muted
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: shellModel.openProfile()
    }

    ToolTip.visible: section.compact && hover.hovered
    ToolTip.text: shellModel.profileTooltip
    ToolTip.delay: Theme.tooltipDelay
}
