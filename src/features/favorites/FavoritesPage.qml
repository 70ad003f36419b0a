import QtQuick
import Lorimek
import "qrc:/widgets"
import "qrc:/features/collections"

// The favourites ("/favorites"): every screenshot marked with the heart, newest first.
Item {
    id: page

    objectName: "FavoritesPage"
    property int collectionId: -1

    LibraryFeed {
        id: feed
        favoritesOnly: true
    }

    Loader {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        active: !feed.loading && feed.total === 0
        sourceComponent: EmptyState {
            objectName: "emptyFavorites"
            width: parent ? parent.width : 420
            icon: "star"
            title: "No favorites yet"
            message: "Hover any screenshot and click the star to keep it here \u2014 your best captures, one click away."
        }
    }

    ScreenshotGrid {
        objectName: "favoritesGrid"
        anchors.fill: parent
        visible: feed.loading || feed.total > 0
        model: feed.items
        cardMenu: Component { ScreenshotMenuButton { } }
        onEndReached: feed.loadMore()
        header: Row {
            spacing: 12

            GradientText {
                id: favoritesTitle
                objectName: "favoritesTitle"
                width: implicitWidth
                height: implicitHeight
                text: "Favorites"
                style: Theme.mediumHeadline
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "favoritesCount"
                y: favoritesTitle.height - height - 3
                text: feed.total
                font: Theme.body(14)
                color: Theme.muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
