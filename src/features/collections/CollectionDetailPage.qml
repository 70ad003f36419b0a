import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The screenshots of one collection under a header with the way back, its colour, its name and
// its count. A collection that does not exist (deleted, or an id that is not a number) shows
// "Collection not found"; one without screenshots shows "Empty collection".
Item {
    id: page

    objectName: "CollectionDetailPage"
    property int collectionId: -1
    // This page's collectionByIdProvider entry; released with the page.
    property CollectionDetail detail: null
    readonly property bool found: detail !== null && detail.exists
    // The library controller's count once it has loaded, the store's until then.
    readonly property int total: !found ? 0
                               : content.item && !content.item.feed.loading ? content.item.feed.total
                               : detail.itemCount
    readonly property bool filled: content.item !== null && (content.item.feed.loading || content.item.feed.total > 0)

    Component.onCompleted: detail = collectionsModel.detail(collectionId)
    Component.onDestruction: {
        if (detail)
            detail.destroy()
    }

    EmptyState {
        objectName: "collectionNotFound"
        anchors.centerIn: parent
        visible: !page.found
        icon: "folder_off"
        title: "Collection not found"
        message: "It may have been deleted."
    }

    Item {
        id: header

        objectName: "collectionHeader"
        visible: page.found
        x: 32
        y: 24
        width: page.width - 64
        height: 56

        IconButton {
            id: back
            objectName: "backToCollections"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            iconName: "arrow_back"
            iconSize: 20
            iconColor: Theme.slate
            tip: "Back to collections"
            onClicked: appRouter.go("/collections")
        }
        Rectangle {
            id: dot
            objectName: "collectionDot"
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: page.detail ? page.detail.color : "transparent"
        }
        AppText {
            id: title
            objectName: "collectionTitle"
            anchors.left: dot.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, header.width - x - count.implicitWidth - 16)
            role: "largeHeadline"
            text: page.detail ? page.detail.displayName : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: page.detail ? page.detail.displayName : ""
        }
        Text {
            id: count
            objectName: "collectionTotal"
            anchors.left: title.right
            anchors.leftMargin: 12
            anchors.baseline: title.baseline
            text: page.total
            font: Theme.body(14)
            color: Theme.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text + (page.total === 1 ? " screenshot" : " screenshots")
        }
    }

    // The collection's screenshots exist only while the collection does: a missing one must
    // not load the whole library.
    Loader {
        id: content
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        active: page.found
        sourceComponent: Item {
            readonly property alias feed: feed

            LibraryFeed {
                id: feed
                collectionId: page.collectionId
            }
            ScreenshotGrid {
                objectName: "collectionGrid"
                anchors.fill: parent
                visible: page.filled
                model: feed.items
                collectionId: page.collectionId
                cardMenu: Component { ScreenshotMenuButton { } }
                onEndReached: feed.loadMore()
            }
        }
    }

    EmptyState {
        objectName: "emptyCollection"
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.y + header.height + Math.max(24, (page.height - header.y - header.height - height) / 2)
        visible: page.found && content.item !== null && !page.filled
        icon: "add_photo"
        title: "Empty collection"
        message: "Use \u201cAdd to collection\u201d from any screenshot\u2019s \u00B7\u00B7\u00B7 menu to fill this collection."
    }
}
