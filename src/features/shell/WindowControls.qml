import QtQuick
import QtQuick.Window
import Lorimek

// Minimize, maximize/restore and close for the frameless window.
Row {
    id: controls

    objectName: "windowControls"
    property alias windowHandle: handle

    WindowHandle {
        id: handle
        window: controls.Window.window
    }

    WindowButton {
        objectName: "minimizeButton"
        icon: "minimize"
        tooltip: "Minimize"
        onClicked: handle.minimize()
    }
    WindowButton {
        objectName: "maximizeButton"
        icon: handle.maximized ? "restore" : "maximize"
        iconSize: handle.maximized ? 14 : 16
        tooltip: handle.maximizeTooltip
        onClicked: handle.toggleMaximized()
    }
    WindowButton {
        objectName: "closeButton"
        icon: "close"
        tooltip: "Close"
        danger: true
        onClicked: handle.close()
    }
}
