import QtQuick
import Lorimek

// The sign-in page's left side on wide windows: the logo, the name, the tag line and three
// feature lines on a dark diagonal gradient.
Rectangle {
    id: panel

    objectName: "brandPanel"
    clip: true

    color: "#000000"
    // The gradient runs corner to corner: a vertical one, rotated and scaled to cover.
    Rectangle {
        anchors.centerIn: parent
        width: Math.hypot(parent.width, parent.height)
        height: width
        rotation: -45
        gradient: Gradient {
            GradientStop { position: 0; color: "#1B2230" }
            GradientStop { position: 0.55; color: "#080A0F" }
            GradientStop { position: 1; color: "#000000" }
        }
    }
    // A faint brand glow behind the logo keeps the black from looking flat.
    RadialGlow {
        x: -width * 0.35
        y: -height * 0.3
        width: 720
        height: 720
        colors: [Theme.alpha(Theme.primaryBlue, 0.20), Theme.alpha(Theme.lightBlue, 0.05), "transparent"]
    }

    Column {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: Math.max(48, Math.min(96, panel.width * 0.1))
        width: Math.min(480, panel.width - 2 * anchors.leftMargin)
        spacing: 0

        Image {
            width: 68
            height: 68
            source: "qrc:/assets/logo_white.png"
            sourceSize: Qt.size(136, 136)
            smooth: true
            mipmap: true
            Accessible.ignored: true
        }
        Item { width: 1; height: 22 }
        Text {
            text: "Lorimek"
            font: Theme.headline(Font.Bold, 40, -1)
            color: "white"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: 4 }
        Text {
            text: "PRO WORKSPACE"
            font: Theme.label(11, Font.Medium, 2)
            color: Qt.rgba(1, 1, 1, 0.55)
            Accessible.ignored: true
        }
        Item { width: 1; height: 36 }
        Text {
            width: parent.width
            text: "Everything you've ever screenshotted —\nremembered and searchable."
            font: Theme.headline(Font.DemiBold, 22)
            lineHeight: 1.25
            color: Qt.rgba(1, 1, 1, 0.92)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { width: 1; height: 32 }
        Column {
            width: parent.width
            spacing: 14

            Repeater {
                model: [
                    { icon: "search", text: "Search in plain English — no keywords or folders" },
                    { icon: "sparkles", text: "AI reads and remembers every screenshot" },
                    { icon: "lock", text: "Private and offline-first — your library stays yours" }
                ]
                delegate: Row {
                    required property var modelData
                    spacing: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.text

                    Rectangle {
                        width: 34
                        height: 34
                        radius: 9
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.10)
                        AppIcon {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            name: modelData.icon
                            color: Qt.rgba(1, 1, 1, 0.9)
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: content.width - 48
                        text: modelData.text
                        font: Theme.body(14)
                        color: Qt.rgba(1, 1, 1, 0.80)
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
