import QtQuick
import QtQuick.Controls

// A vertical scroller of cards: clipped, stopping at its ends, with a scroll bar. reveal() keeps
// a card in view when the keyboard moves to it.
Flickable {
    id: scroller

    function reveal(y, h) {
        const margin = 24
        if (y - margin < contentY)
            contentY = Math.max(0, y - margin)
        else if (y + h + margin > contentY + height)
            contentY = Math.min(Math.max(0, contentHeight - height), y + h + margin - height)
    }

    clip: true
    contentWidth: width
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    // Named after what it scrolls, so a screen reader can tell one scroll bar from another.
    ScrollBar.vertical: ScrollBar { Accessible.name: scroller.Accessible.name }
}
