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

    // Loaded off the interface thread: the screens' files and the types they use take longer to
    // load than a frame, and the window keeps drawing and taking keys meanwhile.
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
