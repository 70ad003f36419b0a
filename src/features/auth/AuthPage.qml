import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"
import "qrc:/features/shell"

// Placeholder until the sign-in screen is built: the window's drag area and controls, and a
// card with the page's title.
AmbientBackground {
    id: page

    objectName: "AuthPage"
    property int collectionId: -1

    WindowDragArea {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 80
    }
    WindowControls {
        anchors.top: parent.top
        anchors.right: parent.right
    }

    GradientBorderCard {
        anchors.centerIn: parent
        width: 420

        Column {
            width: 420 - 48
            spacing: 12

            AppText {
                objectName: "pageTitle"
                role: "mediumHeadline"
                text: "Sign in"
            }
            AppText {
                width: parent.width
                role: "smallBody"
                wrapMode: Text.WordWrap
                text: appRouter.backendConfigured ? "Sign in to your Lorimek account."
                                                  : "Cloud is not configured yet."
            }
            Button {
                visible: !appRouter.backendConfigured
                flat: true
                text: "Back to the library"
                onClicked: appRouter.go("/")
            }
        }
    }
}
