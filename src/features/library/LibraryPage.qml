import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"
import "qrc:/features/collections"

// The dashboard ("/"): the library by category, or the search results while a search is
// active. The browse view stays alive under the results, so clearing the search returns to it
// at once, where the user left it.
Item {
    id: page

    objectName: "LibraryPage"
    property int collectionId: -1

    Item {
        id: browse

        objectName: "browseView"
        anchors.fill: parent
        visible: !library.searchActive
        readonly property bool showGrid: feed.loading || feed.total > 0 || library.selectedCategory !== ""

        LibraryFeed {
            id: feed
            category: library.selectedCategory
        }

        ScreenshotGrid {
            id: browseGrid
            objectName: "browseGrid"
            anchors.fill: parent
            visible: browse.showGrid
            model: feed.items
            cardMenu: Component { ScreenshotMenuButton { } }
            onEndReached: feed.loadMore()
            header: Column {
                spacing: 0

                PageHeading {
                    title: "Recent Screenshots"
                    line: library.itemsLine(feed.total)
                }
                Item {
                    width: 1
                    height: 24
                    visible: library.hasCategories
                }
                ListView {
                    objectName: "categoryChips"
                    width: browseGrid.width - 64
                    height: 34
                    visible: library.hasCategories
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // Room for the chips' shadows.
                    topMargin: 0
                    model: library.categoryChips
                    Accessible.role: Accessible.List
                    Accessible.name: "Categories"
                    delegate: CategoryChip {
                        required property var modelData
                        label: modelData.label
                        selected: modelData.selected
                        onActivated: library.selectedCategory = modelData.category
                    }
                }
            }
        }

        Loader {
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 48)
            active: !browse.showGrid
            sourceComponent: EmptyState {
                objectName: "emptyLibrary"
                width: parent ? parent.width : 420
                icon: "screenshot_monitor"
                title: "No screenshots yet"
                message: library.emptyMessage
                actionText: "Choose folders"
                actionIcon: "tune"
                onActionTriggered: appRouter.go("/settings")
            }
        }
    }

    Item {
        id: results

        objectName: "searchResultsView"
        anchors.fill: parent
        visible: library.searchActive
        readonly property bool nothingFound: !library.searchLoading && library.searchCount === 0

        ScreenshotGrid {
            objectName: "resultsGrid"
            anchors.fill: parent
            visible: !results.nothingFound
            model: library.searchResults
            cardMenu: Component { ScreenshotMenuButton { } }
            header: Row {
                spacing: 12

                PageHeading {
                    title: "Search Results"
                    line: library.resultsLine(library.searchCount)
                }
                Spinner {
                    objectName: "resultsProgress"
                    y: 14
                    width: 14
                    height: 14
                    visible: library.searchLoading
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: "Searching"
                }
            }
        }

        Loader {
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 48)
            active: results.nothingFound
            sourceComponent: EmptyState {
                objectName: "nothingFound"
                width: parent ? parent.width : 420
                icon: "search_off"
                title: "Nothing found"
                message: "Try different words \u2014 Lorimek searches text inside screenshots, AI titles, summaries and tags. You can also filter with tag:, category:, before:, after: and is:fav."
            }
        }
    }
}
