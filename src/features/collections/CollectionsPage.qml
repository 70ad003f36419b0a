import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: its title and an empty state.
Item {
    id: page

    objectName: "CollectionsPage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Collections"
    }
    EmptyState {
        anchors.centerIn: parent
        icon: "folder_special"
        title: "Collections"
        message: "Group screenshots into named collections."
    }
}
