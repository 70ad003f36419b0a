import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Who is signed in (or a way to sign in); a click opens the profile or the sign-in page.
Item {
    id: section

    objectName: "profileSection"
    property bool compact: false
    readonly property alias hovered: hover.hovered
    readonly property real avatarSize: compact ? 32 : 36

    height: compact ? 48 : 56

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.hoverGrey, section.hovered ? 0.7 : 0)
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
            name: "person"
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
        name: shellModel.signedIn ? "chevron_right" : "login"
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
