import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// One collection in the grid: its cover above a footer with the colour dot, the name, the
// number of screenshots and the collection menu. Hovered it lifts with a glow in its colour,
// its border turns into a gradient and its background light grey. A click (or Enter/Space
// when focused) anywhere but the menu opens the collection.
FocusScope {
    id: card

    property var collectionId
    property string name
    property string displayName
    property color collectionColor: Theme.primaryBlue
    property int itemCount: 0
    property url coverSource
    signal renameRequested()

    readonly property bool hovered: lift.hovered
    readonly property real highlight: hovered || activeFocus ? 1 : 0
    property real borderProgress: highlight
    Behavior on borderProgress { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: card.name
    Accessible.description: card.itemCount === 1 ? "1 screenshot" : card.itemCount + " screenshots"
    Accessible.onPressAction: card.open()

    function open() {
        appRouter.go("/collections/" + card.collectionId)
    }

    Keys.onReturnPressed: card.open()
    Keys.onEnterPressed: card.open()
    Keys.onSpacePressed: card.open()

    HoverLift {
        id: lift
        anchors.fill: parent
        implicitWidth: 0
        implicitHeight: 0
        glowColor: card.collectionColor
        radius: 14
        lift: card.hovered || card.activeFocus ? 1 : 0

        // The gradient border, shown while hovered; the background covers all but its edge.
        Rectangle {
            anchors.fill: parent
            radius: 14
            opacity: card.borderProgress
            visible: opacity > 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.alpha(card.collectionColor, 0.55) }
                GradientStop { position: 1; color: Theme.alpha(Theme.lightBlue, 0.25) }
            }
        }
        Rectangle {
            id: surface
            anchors.fill: parent
            anchors.margins: 1
            radius: 13
            color: card.hovered ? "#F3F6FA" : "white"
            Behavior on color { ColorAnimation { duration: 280 } }
        }
        CollectionCover {
            anchors.top: surface.top
            anchors.left: surface.left
            anchors.right: surface.right
            anchors.bottom: footer.top
            source: card.coverSource
            tint: card.collectionColor
            radius: 13
        }
        // The hairline border, over the cover's edge.
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: Theme.hairline
            opacity: 1 - card.borderProgress
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 17
            visible: card.activeFocus
            color: "transparent"
            border.width: 2
            border.color: Theme.alpha(Theme.primaryBlue, 0.55)
        }

        Item {
            id: footer
            anchors.left: surface.left
            anchors.right: surface.right
            anchors.bottom: surface.bottom
            height: 44

            Rectangle {
                id: dot
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: card.collectionColor
            }
            Text {
                objectName: "collectionName"
                anchors.left: dot.right
                anchors.leftMargin: 10
                anchors.right: count.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: card.displayName
                font: Theme.body(13, Font.DemiBold)
                color: Theme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                id: count
                objectName: "collectionCount"
                anchors.right: menuButton.left
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                text: card.itemCount
                font: Theme.body(12)
                color: Theme.muted
            }
            CollectionMenu {
                id: menuButton
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                collectionId: card.collectionId
                collectionName: card.name
                onRenameRequested: card.renameRequested()
            }
        }

        // A click anywhere but the menu opens the collection.
        TapHandler {
            id: tap
            onTapped: (point) => {
                const inMenu = menuButton.contains(menuButton.mapFromItem(tap.parent, point.position.x, point.position.y))
                if (!inMenu)
                    card.open()
            }
        }
    }
}
