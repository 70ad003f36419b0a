import QtQuick
import Lorimek
import "qrc:/widgets"

// The privacy banner: a green-tinted panel with a shield, saying where the library lives and
// what leaves the device in the mode the user is in.
Rectangle {
    id: banner

    implicitHeight: Math.max(tile.height, texts.implicitHeight) + 40
    radius: 16
    color: Theme.alpha(Theme.successGreen, 0.07)
    border.width: 1
    border.color: Theme.alpha(Theme.successGreen, 0.25)

    Accessible.role: Accessible.StaticText
    Accessible.name: settingsModel.bannerTitle
    Accessible.description: settingsModel.bannerText

    Rectangle {
        id: tile
        x: 20
        y: 20
        width: 44
        height: 44
        radius: 12
        color: Theme.alpha(Theme.successGreen, 0.14)
        AppIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: settingsModel.bannerIcon
            color: Theme.successGreen
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: 20
        spacing: 6

        AppText {
            objectName: "bannerTitle"
            width: parent.width
            role: "mediumTitle"
            text: settingsModel.bannerTitle
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "bannerText"
            width: parent.width
            role: "smallBody"
            color: Theme.slate
            text: settingsModel.bannerText
            wrapMode: Text.WordWrap
        }
    }
}
