import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: its title and an empty state.
Item {
    id: page

    objectName: "ProfilePage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Profile"
    }
    EmptyState {
        anchors.centerIn: parent
        icon: "person"
        title: "Profile"
        message: "Your account and library statistics will appear here."
    }
}
