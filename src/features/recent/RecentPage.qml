import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: its title and an empty state.
Item {
    id: page

    objectName: "RecentPage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Recent"
    }
    EmptyState {
        anchors.centerIn: parent
        icon: "history"
        title: "Recent"
        message: "Screenshots from the last days will appear here."
    }
}
