import QtQuick
import Lorimek
import "qrc:/widgets"
import "qrc:/features/collections"

// The daily timeline ("/recent"): the library newest first, one group per day label, each in a
// regular grid. A card's viewer list is its day, so stepping stays within one day.
Item {
    id: page

    objectName: "RecentPage"
    property int collectionId: -1
    // The "today" of the day labels; the current time unless a test fixes it.
    property alias referenceTime: cells.referenceTime

    LibraryFeed {
        id: feed
    }

    Loader {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        active: !feed.loading && feed.items.count === 0
        sourceComponent: EmptyState {
            objectName: "emptyRecent"
            width: parent ? parent.width : 420
            icon: "history"
            title: "No activity yet"
            message: "New screenshots will show up here as a daily timeline."
        }
    }

    CardScroller {
        id: scroller

        objectName: "recentTimeline"
        anchors.fill: parent
        visible: feed.loading || feed.items.count > 0
        contentHeight: Math.max(cells.contentHeight, height)
        Accessible.role: Accessible.List
        Accessible.name: "Recent screenshots"

        function checkEnd() {
            if (contentHeight - (contentY + height) < 900)
                feed.loadMore()
        }
        onContentYChanged: checkEnd()

        GradientText {
            id: title
            objectName: "recentTitle"
            x: 24
            y: 16
            width: implicitWidth
            height: implicitHeight
            text: "Recent"
            style: Theme.mediumHeadline
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        CardWindowModel {
            id: cells
            source: feed.items
            arrangement: CardWindowModel.DayGroups
            width: scroller.width
            topInset: title.y + title.height
            viewportY: scroller.contentY
            viewportHeight: scroller.height
            cacheExtent: 900
        }

        Repeater {
            model: cells
            delegate: Item {
                id: cell

                x: model.cardX
                y: model.cardY
                width: model.cardWidth
                height: model.cardHeight

                Loader {
                    anchors.fill: parent
                    sourceComponent: model.kind === "header" ? dayHeader : dayCard
                }
                Component {
                    id: dayHeader
                    Item {
                        objectName: "dayHeader:" + model.label
                        Accessible.role: Accessible.Heading
                        Accessible.name: model.label

                        Text {
                            id: dayLabel
                            anchors.verticalCenter: parent.verticalCenter
                            text: model.label
                            font: Theme.body(13, Font.DemiBold)
                            color: Theme.ink
                        }
                        Text {
                            id: dayCount
                            anchors.left: dayLabel.right
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: model.groupSize
                            font: Theme.body(12)
                            color: Theme.muted
                        }
                        Rectangle {
                            anchors.left: dayCount.right
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            height: 1
                            color: Theme.hairline
                        }
                    }
                }
                Component {
                    id: cardMenu
                    ScreenshotMenuButton { }
                }
                Component {
                    id: dayCard
                    ScreenshotCard {
                        list: feed.items
                        row: model.row
                        position: model.row
                        groupFirst: model.groupFirst
                        groupSize: model.groupSize
                        screenshotId: model.screenshotId
                        title: model.accessibleName
                        thumbnail: model.thumbnail
                        isFavorite: model.isFavorite
                        path: model.path
                        ocrText: model.ocrText
                        menu: cardMenu
                        onActiveFocusChanged: if (activeFocus) scroller.reveal(cell.y, cell.height)
                    }
                }
            }
        }
    }
}
