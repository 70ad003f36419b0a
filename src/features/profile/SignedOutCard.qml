import QtQuick
import QtQuick.Controls
import Lorimek

// Shown instead of a profile while nobody is signed in: an invitation and the way to the
// sign-in page.
Column {
    id: root

    objectName: "signedOutCard"
    width: Math.min(380, parent ? parent.width - 48 : 380)
    spacing: 0

    Accessible.role: Accessible.Grouping
    Accessible.name: "Not signed in"

    AppIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 72
        height: 72
        name: "account_circle"
        brandGradient: true
    }
    Item { width: 1; height: 16 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Not signed in"
        font: Theme.headline(Font.DemiBold, 20)
        color: Theme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item { width: 1; height: 8 }
    Text {
        width: parent.width
        text: "Create an account or sign in to sync your library across your devices."
        font: Theme.body(14)
        color: Theme.muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item { width: 1; height: 24 }
    Button {
        id: signInButton
        objectName: "signInButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Sign in or create account"
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: appRouter.go("/auth")
    }
}
