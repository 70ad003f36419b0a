import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: its title and an empty state.
Item {
    id: page

    objectName: "SettingsPage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Settings"
    }
    EmptyState {
        anchors.centerIn: parent
        icon: "settings"
        title: "Settings"
        message: "Watched folders and exclude patterns will be set here."
    }
}
