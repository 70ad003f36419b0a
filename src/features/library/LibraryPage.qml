import QtQuick
import Lorimek
import "qrc:/widgets"

// Placeholder until the screen is built: its title and an empty state.
Item {
    id: page

    objectName: "LibraryPage"
    property int collectionId: -1

    AppText {
        objectName: "pageTitle"
        x: 40
        y: 32
        role: "largeHeadline"
        text: "Dashboard"
    }
    AppText {
        objectName: "resultCount"
        x: 40
        y: 84
        role: "mediumBody"
        visible: searchBar.resultsActive
        text: searchBar.resultCount === 1 ? "1 result" : searchBar.resultCount + " results"
    }
    EmptyState {
        anchors.centerIn: parent
        visible: !searchBar.resultsActive
        icon: "dashboard"
        title: "Dashboard"
        message: "Your screenshots will appear here."
    }
}
