import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Every collection as a card in a grid, newest first, with the "New collection" button; the
// shared empty state while there is none. Creating, renaming and deleting go through the
// store; the grid follows the collections revision.
Item {
    id: page

    objectName: "CollectionsPage"
    property int collectionId: -1
    readonly property var collections: collectionsModel.list
    readonly property bool empty: collections.count === 0
    // A collection just created here: its card takes the keys as soon as it appears.
    property var arrivingId: -1


    function startCreate() {
        createDialog.open()
    }

    function startRename(id, currentName) {
        renameDialog.collectionId = id
        renameDialog.initialText = currentName
        renameDialog.open()
    }

    EmptyState {
        objectName: "collectionsEmptyState"
        anchors.centerIn: parent
        visible: page.empty
        icon: "folder_copy"
        title: "No collections yet"
        message: "Group related screenshots \u2014 \u201cReceipts\u201d, \u201cDesign inspiration\u201d, \u201cBug reports\u201d \u2014 and find them instantly."
        actionText: "New collection"
        actionIcon: "add"
        onActionTriggered: page.startCreate()
    }

    GridView {
        id: grid

        objectName: "collectionsGrid"
        anchors.fill: parent
        visible: !page.empty
        focus: true
        clip: true
        // The grid's margin is 24; each cell carries its 16 of gap on the right and below.
        leftMargin: 24
        rightMargin: 8
        bottomMargin: 8
        keyNavigationEnabled: true
        activeFocusOnTab: false
        cacheBuffer: 600

        readonly property real available: width - 48
        // As many columns as fit with no tile wider than 320; gaps of 16; tiles 1.35 times as
        // wide as they are high.
        readonly property int columns: Math.max(1, Math.ceil((available + 16) / (320 + 16)))
        readonly property real tileWidth: (available + 16) / columns - 16
        cellWidth: tileWidth + 16
        cellHeight: tileWidth / 1.35 + 16

        model: page.collections

        header: Item {
            width: grid.available
            height: 104

            GradientText {
                objectName: "pageTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "Collections"
                style: Theme.largeHeadline
            }
            Button {
                objectName: "newCollectionButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "New collection"
                icon.name: "add"
                onClicked: page.startCreate()
            }
        }

        // A scope, so that the grid's current cell hands the keys on to its card: after a
        // collection is created or deleted they land on a card, not on an empty cell.
        delegate: FocusScope {
            id: cell

            readonly property bool arriving: model.collectionId === page.arrivingId

            // Later, once the grid has placed the new row: until then an insertion moves the
            // grid's current cell, and the keys with it.
            function takeKeys() {
                Qt.callLater(cell.focusNow)
            }

            function focusNow() {
                grid.currentIndex = index
                cell.forceActiveFocus()
                page.arrivingId = -1
            }

            width: grid.cellWidth
            height: grid.cellHeight
            onArrivingChanged: if (arriving) takeKeys()
            Component.onCompleted: if (arriving) takeKeys()

            FadeIn {
                width: grid.tileWidth
                height: grid.tileWidth / 1.35
                delay: (index % 10) * 40

                CollectionCard {
                    objectName: "collectionCard:" + model.collectionId
                    width: grid.tileWidth
                    height: grid.tileWidth / 1.35
                    focus: true
                    collectionId: model.collectionId
                    name: model.name
                    displayName: model.displayName
                    collectionColor: model.collectionColor
                    itemCount: model.itemCount
                    coverSource: model.coverSource
                    onRenameRequested: page.startRename(model.collectionId, model.name)
                }
            }
        }

        ScrollBar.vertical: ScrollBar { Accessible.name: "Collections" }
    }

    CollectionNameDialog {
        id: createDialog
        objectName: "createCollectionDialog"
        title: "New collection"
        confirmText: "Create"
        onSubmitted: (text) => {
            const id = collectionsModel.create(text)
            if (id >= 0) {
                createDialog.returnFocusTo = null
                page.arrivingId = id
            }
        }
    }

    CollectionNameDialog {
        id: renameDialog
        objectName: "renameCollectionDialog"
        property var collectionId
        title: "Rename collection"
        confirmText: "Rename"
        onSubmitted: (text) => collectionsModel.rename(collectionId, text)
    }
}
