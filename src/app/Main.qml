import QtQuick
import QtQuick.Window
import Lorimek

// The one window. Frameless: the top bar and the sign-in page draw its controls. Its screens
// appear once start-up has prepared the services.
Window {
    id: window

    title: "Lorimek"
    color: Theme.pageBackground
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1440
    height: 900
    minimumWidth: 1080
    minimumHeight: 680
    visible: false

    // The screens' files are loaded beside the start-up (LorimekApp::load); the screens are
    // built between frames.
    Loader {
        anchors.fill: parent
        active: lorimekApp.interfaceShown
        asynchronous: true
        source: "qrc:/app/AppNavigator.qml"
    }

    Loader {
        anchors.fill: parent
        active: lorimekApp.startupError.length > 0
        source: "qrc:/app/StartupErrorPage.qml"
    }
}
