import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The three-dots button of a collection card and its menu: "Rename" and "Delete collection".
IconButton {
    id: button

    property var collectionId
    property string collectionName
    // Rename opens its dialog only once the menu has closed and handed the keys back here, so
    // that the dialog returns them to this button.
    property bool renamePending: false
    signal renameRequested()

    objectName: "collectionMenuButton"
    iconName: "more_vert"
    tip: "Collection actions"
    Accessible.description: collectionName

    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "collectionMenu"
        y: button.height + 4
        x: button.width - width
        onClosed: {
            button.forceActiveFocus()
            if (button.renamePending) {
                button.renamePending = false
                button.renameRequested()
            }
        }

        MenuItem {
            objectName: "renameCollection"
            text: "Rename"
            onTriggered: button.renamePending = true
        }
        MenuItem {
            objectName: "deleteCollection"
            text: "Delete collection"
            onTriggered: collectionsModel.deleteCollection(button.collectionId)
        }
    }
}
