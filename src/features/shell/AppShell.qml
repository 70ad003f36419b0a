import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The frame around every signed-in page: the rail, the top bar above the page, the viewer and
// the update banner on top, over the ambient background; files dropped anywhere on it are
// indexed. Holds the window-wide key bindings.
FocusScope {
    id: shell

    objectName: "appShell"
    focus: true

    Keys.onPressed: (event) => {
        if (shellModel.handleKey(event.key, event.modifiers, false))
            event.accepted = true
    }

    Component.onCompleted: {
        shellModel.shellShown(shell.Window.window)
        forceActiveFocus()
    }

    AmbientBackground {
        anchors.fill: parent

        Sidebar {
            id: sidebar
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
        }

        Item {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: sidebar.right
            anchors.right: parent.right

            TopBar {
                id: topBar
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
            }

            ShellPageArea {
                anchors.top: topBar.bottom
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: viewerState.isOpen
        source: "qrc:/features/library/ImageViewer.qml"
    }

    UpdateBanner {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
    }

    SnackBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }

    // Above everything, so its overlay covers the whole window while files are dragged.
    DropImportTarget {
        anchors.fill: parent
    }
}
