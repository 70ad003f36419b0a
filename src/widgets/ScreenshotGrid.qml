import QtQuick
import Lorimek

// The library's masonry grid: the header above cards in columns of at most 260, each card as
// high as its screenshot's shape needs. Only the cards within 900 of the visible area exist.
// Scrolling within 1,200 of the end emits endReached (as often as it happens; a pager ignores
// calls while busy). Each card's viewer list is the whole list.
CardScroller {
    id: grid

    objectName: "screenshotGrid"

    // A ScreenshotListModel.
    property var model: null
    property Component header: null
    // The screenshot menu ("···") handed to every card; see ScreenshotCard.menu.
    property Component cardMenu: null
    // The collection whose page shows the grid, or -1 (for the menu's "Remove from this
    // collection").
    property int collectionId: -1
    readonly property alias cardCount: cards.count
    readonly property alias columns: cards.columns
    signal endReached()

    function distanceToEnd() {
        return Math.max(0, contentHeight - height - contentY)
    }
    function checkEnd() {
        if (distanceToEnd() < 1200)
            grid.endReached()
    }

    // True while the content moves and for a moment after: cards passing under a resting
    // pointer do not take the hover then (each would build its buttons and glow for a frame).
    property bool scrolling: false
    Timer {
        id: settle
        interval: 150
        onTriggered: grid.scrolling = false
    }

    contentHeight: Math.max(cards.contentHeight, height)
    onContentYChanged: {
        grid.scrolling = true
        settle.restart()
        checkEnd()
    }
    onContentHeightChanged: if (contentY > 0) checkEnd()

    Accessible.role: Accessible.List
    Accessible.name: "Screenshots"

    FadeIn {
        id: headerArea
        x: 32
        y: 24
        width: grid.width - 64
        height: headerLoader.height
        delay: 0

        Loader {
            id: headerLoader
            width: headerArea.width
            sourceComponent: grid.header
        }
    }

    CardWindowModel {
        id: cards
        source: grid.model
        arrangement: CardWindowModel.Masonry
        width: grid.width
        topInset: grid.header ? 24 + headerLoader.height + 16 : 24
        viewportY: grid.contentY
        viewportHeight: grid.height
        cacheExtent: 900
    }

    Repeater {
        model: cards
        delegate: ScreenshotCard {
            x: model.cardX
            y: model.cardY
            width: model.cardWidth
            height: model.cardHeight
            list: grid.model
            row: model.row
            position: model.row
            screenshotId: model.screenshotId
            title: model.accessibleName
            thumbnail: model.thumbnail
            isFavorite: model.isFavorite
            path: model.path
            ocrText: model.ocrText
            menu: grid.cardMenu
            collectionId: grid.collectionId
            hoverable: !grid.scrolling
            onActiveFocusChanged: if (activeFocus) grid.reveal(y, height)
        }
    }
}
