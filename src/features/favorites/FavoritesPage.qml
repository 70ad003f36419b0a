import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: its title and an empty state.
Item {
    id: page

    objectName: "FavoritesPage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Favorites"
    }
    EmptyState {
        anchors.centerIn: parent
        icon: "heart"
        title: "Favorites"
        message: "Screenshots you mark as favourites will appear here."
    }
}
