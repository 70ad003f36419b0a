import QtQuick
import QtQuick.Controls
import Lorimek

// The screenshot menu ("···") of the cards and the viewer: collections to add the screenshot to
// (checked where it already belongs; choosing a checked one takes it out), a new collection
// holding it, removal from the collection on screen, its recognised text, its folder. Which
// collections hold it is read each time the menu opens.
Item {
    id: root

    property real screenshotId: -1
    property string path
    property string ocrText
    // The collection whose page shows the screenshot, or -1.
    property real collectionId: -1
    readonly property bool busy: menu.visible || createDialog.visible
    // Ids of the collections that hold the screenshot.
    property var memberOf: []

    // The button that opened the menu: the keys go back to it when the menu and its dialog
    // have closed, as after any pop-up.
    property Item invoker: null

    function popup(anchor) {
        invoker = anchor
        menu.popup(anchor, anchor.width - menu.width, anchor.height + 4)
    }
    function returnFocus() {
        if (invoker && !menu.visible && !createDialog.visible)
            invoker.forceActiveFocus(Qt.PopupFocusReason)
    }
    function close() {
        menu.close()
    }
    function isMember(id) {
        return memberOf.indexOf(Number(id)) >= 0
    }

    Menu {
        id: menu

        objectName: "screenshotMenu"
        title: "Screenshot actions"
        onAboutToShow: root.memberOf = collectionsModel.collectionsOf(root.screenshotId).map(Number)
        onClosed: root.returnFocus()

        Menu {
            id: addMenu

            objectName: "addToCollectionMenu"
            title: "Add to collection"

            Instantiator {
                model: collectionsModel.list
                delegate: MenuItem {
                    required property var model
                    objectName: "collectionEntry"
                    text: model.displayName
                    checkable: true
                    checked: root.isMember(model.collectionId)
                    Accessible.name: model.displayName
                    onTriggered: {
                        collectionsModel.toggleMembership(model.collectionId, root.screenshotId)
                        // The click flipped the mark; the stored membership decides it.
                        checked = Qt.binding(() => root.isMember(model.collectionId))
                    }
                }
                onObjectAdded: (index, object) => addMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => addMenu.removeItem(object)
            }
            MenuSeparator {
                visible: collectionsModel.list.count > 0
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                objectName: "newCollectionWithScreenshot"
                text: "New collection\u2026"
                Accessible.name: text
                onTriggered: createDialog.open()
            }
        }
        MenuItem {
            objectName: "removeFromThisCollection"
            text: "Remove from this collection"
            Accessible.name: text
            visible: root.collectionId >= 0
            enabled: visible
            height: visible ? implicitHeight : 0
            onTriggered: collectionsModel.removeFromCollection(root.collectionId, root.screenshotId)
        }
        MenuItem {
            objectName: "copyScreenshotText"
            text: "Copy text"
            Accessible.name: text
            visible: root.ocrText.trim().length > 0
            enabled: visible
            height: visible ? implicitHeight : 0
            onTriggered: viewerState.copyTextOf(root.ocrText)
        }
        MenuItem {
            objectName: "showScreenshotInFolder"
            text: "Show in folder"
            Accessible.name: text
            onTriggered: viewerState.showInFolderOf(root.path)
        }
    }

    CollectionNameDialog {
        id: createDialog

        objectName: "newCollectionForScreenshotDialog"
        title: "New collection"
        confirmText: "Create"
        onSubmitted: (text) => collectionsModel.createWithScreenshot(text, root.screenshotId)
        onClosed: root.returnFocus()
    }
}
