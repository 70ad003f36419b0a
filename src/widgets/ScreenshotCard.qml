import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Lorimek

// One screenshot as a card: its image cropped to the card, a frame that glows while hovered or
// open in the viewer, a shade and the favourite button on hover. A click (or Enter or Space)
// opens the viewer with the card's list; F toggles the favourite.
Item {
    id: card

    objectName: "screenshotCard"

    // The list the card belongs to (a ScreenshotListModel) and its row there. The rows
    // [groupFirst, groupFirst + groupSize) become the viewer's list; all rows when groupSize < 0.
    property var list: null
    property int row: -1
    property int groupFirst: 0
    property int groupSize: -1
    // Position in the grid: the first 24 cards fade in.
    property int position: row

    property real screenshotId: -1
    property string title
    property url thumbnail
    property bool isFavorite: false
    property string path
    property string ocrText

    // The screenshot menu ("···"): a component shown left of the favourite button while the
    // card is hovered or focused, or while it says it is `engaged` (its menu open, its own
    // focus). Its `card` property, when it has one, is set to this card.
    property Component menu: null
    // The collection whose page shows the card, or -1.
    property int collectionId: -1
    // False while the grid scrolls: the card then takes no hover.
    property bool hoverable: true

    readonly property bool selected: viewerState.selectedId === screenshotId
    readonly property bool hovered: hover.hovered
    readonly property bool emphasised: hovered || activeFocus
    // The menu button is built the first time the card is hovered or focused and then stays
    // with the card (its menu may hold the focus, or be open, after the card lost both).
    property bool menuWanted: false
    onEmphasisedChanged: if (emphasised) menuWanted = true
    readonly property int imageStatus: picture.status
    property real lift: hovered ? 1 : 0
    Behavior on lift { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    // The shade and the favourite button fade; they exist only while visible.
    property real shade: hovered ? 1 : 0
    Behavior on shade { NumberAnimation { duration: Theme.fastDuration } }
    property real heartOpacity: emphasised || isFavorite ? 1 : 0
    Behavior on heartOpacity { NumberAnimation { duration: Theme.fastDuration } }

    function open() {
        viewerState.openCard(card.list, card.row, card.groupFirst, card.groupSize)
    }
    function toggleFavorite() {
        library.setFavorite(card.screenshotId, !card.isFavorite)
    }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: isFavorite ? "Favorite" : ""
    Accessible.focusable: true
    Accessible.onPressAction: card.open()
    Keys.onPressed: (event) => {
        if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            card.open()
            event.accepted = true
        } else if (event.key === Qt.Key_F) {
            card.toggleFavorite()
            event.accepted = true
        }
    }

    HoverHandler {
        id: hover
        enabled: card.hoverable
        cursorShape: Qt.PointingHandCursor
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            card.forceActiveFocus(Qt.MouseFocusReason)
            card.open()
        }
    }

    FadeIn {
        anchors.fill: parent
        active: card.position >= 0 && card.position < 24
        delay: 22 * (card.position % 12)

        Item {
            id: body
            width: card.width
            height: card.height
            transform: Translate { y: -3 * card.lift }

            CardShadow {
                blur: 4
                offsetY: 2
                radius: 8
                opacity: card.selected ? 0 : 1 - card.lift
                visible: opacity > 0
            }
            // The glows exist only while they show.
            Loader {
                anchors.fill: parent
                active: card.lift > 0 || card.selected
                sourceComponent: Item {
                    CardShadow {
                        color: Theme.alpha(Theme.primaryBlue, 0.15)
                        blur: 20
                        spread: -4
                        offsetY: 4
                        radius: 8
                        opacity: card.selected ? 0 : card.lift
                        visible: opacity > 0
                    }
                    CardShadow {
                        color: Theme.alpha(Theme.primaryBlue, 0.15)
                        blur: 24
                        spread: -2
                        offsetY: 4
                        radius: 8
                        visible: card.selected
                    }
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "white"
            }

            Item {
                id: content
                anchors.fill: parent
                anchors.margins: 1

                // Loads and uploads the thumbnail; drawn through the rounded item.
                Image {
                    id: picture
                    anchors.fill: parent
                    opacity: 0
                    source: card.thumbnail
                    // The card's own width in pixels, in steps of 64 so that resizing the
                    // window reloads rarely; the thumbnail itself is stored at 512.
                    sourceSize.width: Math.min(512, Math.ceil(card.width * Screen.devicePixelRatio / 64) * 64)
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    mipmap: false
                }
                RoundedImage {
                    objectName: "cardImage"
                    anchors.fill: parent
                    source: picture
                    radius: 7
                    visible: picture.status === Image.Ready
                }
                Loader {
                    anchors.fill: parent
                    active: picture.status === Image.Loading
                    sourceComponent: ShimmerBox {
                        objectName: "cardShimmer"
                        radius: 7
                    }
                }
                Loader {
                    objectName: "brokenImage"
                    anchors.fill: parent
                    active: picture.status === Image.Error || picture.status === Image.Null
                    visible: active
                    sourceComponent: Rectangle {
                        radius: 7
                        color: Theme.chipGrey
                        AppIcon {
                            anchors.centerIn: parent
                            width: 28
                            height: 28
                            name: "broken_image"
                            color: Theme.muted
                        }
                    }
                }
                Loader {
                    anchors.fill: parent
                    active: card.shade > 0
                    sourceComponent: Rectangle {
                        objectName: "cardShade"
                        radius: 7
                        opacity: card.shade
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.28) }
                            GradientStop { position: 0.4; color: "transparent" }
                            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.10) }
                        }
                    }
                }
            }

            // The frame's edge above the picture.
            Rectangle {
                objectName: "cardFrame"
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: card.selected ? 2 : 1
                border.color: card.selected || card.activeFocus ? Theme.primaryBlue
                            : card.hovered ? Theme.alpha(Theme.primaryBlue, 0.30)
                            : Theme.hairline
                Behavior on border.color { ColorAnimation { duration: 280; easing.type: Easing.OutCubic } }
            }

            Row {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 8
                anchors.rightMargin: 8
                spacing: 6

                // The screenshot menu button ("···") goes here, built only for a card that was
                // hovered or focused: building it and its menu for every card costs more than
                // the card. For a pointer passing over cards the buttons are built between
                // frames; for a card with the keys at once, so that Tab reaches them.
                Loader {
                    id: menuSlot
                    objectName: "cardMenuSlot"
                    asynchronous: !card.activeFocus
                    active: card.menu !== null && card.menuWanted
                    sourceComponent: card.menu
                    visible: card.emphasised || (item !== null && item.engaged === true)
                    onLoaded: if (item.card !== undefined) item.card = card
                }
                Loader {
                    id: heart
                    objectName: "favoriteSlot"
                    asynchronous: !card.activeFocus
                    active: card.heartOpacity > 0
                    sourceComponent: CircleButton {
                        objectName: "favoriteButton"
                        icon: card.isFavorite ? "heart_filled" : "heart"
                        iconColor: card.isFavorite ? Theme.dangerRed : Theme.slate
                        tooltip: card.isFavorite ? "Remove from favorites" : "Add to favorites"
                        opacity: card.heartOpacity
                        onClicked: card.toggleFavorite()
                    }
                }
            }
        }
    }
}
