import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: the collection's title and an empty state.
Item {
    id: page

    objectName: "CollectionDetailPage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Collection"
    }
    EmptyState {
        anchors.centerIn: parent
        icon: "folder_special"
        title: page.collectionId >= 0 ? "Collection " + page.collectionId : "No such collection"
        message: "The screenshots of this collection will appear here."
    }
}
