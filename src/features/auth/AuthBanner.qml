import QtQuick
import Lorimek

// The error box or the notice box of the sign-in form: icon and message in one colour, on that
// colour at 8 % inside a border of it at 25 %. The message is plain text, whatever it holds.
Rectangle {
    id: banner

    property color tone: Theme.dangerRed
    property string icon: "error"
    property string message

    visible: message.length > 0
    width: parent ? parent.width : 0
    implicitHeight: Math.max(glyph.height, text.implicitHeight) + 22
    radius: 10
    color: Theme.alpha(tone, 0.08)
    border.width: 1
    border.color: Theme.alpha(tone, 0.25)

    // Announced when it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    AppIcon {
        id: glyph
        x: 14
        y: 12
        width: 16
        height: 16
        name: banner.icon
        color: banner.tone
    }
    Text {
        id: text
        objectName: "bannerText"
        anchors.left: glyph.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 11
        text: banner.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.body(12.5)
        lineHeight: 1.25
        color: banner.tone
    }
}
