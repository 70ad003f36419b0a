import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"
import "qrc:/features/shell"

// Shown instead of the screens when start-up cannot open the library: what went wrong, and a way
// out of the frameless window (the button, or Escape).
FocusScope {
    id: page
    objectName: "startupErrorPage"

    Accessible.role: Accessible.AlertMessage
    Accessible.name: lorimekApp.startupError

    focus: true
    Keys.onEscapePressed: Qt.exit(1)

    WindowDragArea {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 48
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(520, page.width - 48)
        icon: "warning"
        title: "Lorimek cannot open your library"
        message: lorimekApp.startupError
        actionText: "Quit"
        onActionTriggered: Qt.exit(1)
    }
}
