import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lorimek

// The modal dialog of the create and rename flows: one text field, focused at once, and two
// buttons. The confirm button or Enter submits the field's text; Cancel, Esc or a click outside
// closes it with nothing. The field lives only while the dialog is open.
Dialog {
    id: dialog

    property string initialText
    property string confirmText: "Create"
    // Where the keys were when the dialog opened: they go back there when it closes.
    property Item returnFocusTo: null
    signal submitted(string text)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 48 : 440)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function restoreFocus() {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
        returnFocusTo = null
    }

    function submit() {
        const text = loader.item ? loader.item.text : ""
        dialog.close()
        dialog.submitted(text)
    }

    onAboutToShow: returnFocusTo = parent ? parent.Window.activeFocusItem : null
    onOpened: {
        loader.active = true
        loader.item.forceActiveFocus()
        loader.item.selectAll()
    }
    onClosed: {
        loader.active = false
        // Later: the popup hands the keys to the window's content as it finishes closing.
        Qt.callLater(dialog.restoreFocus)
    }

    contentItem: ColumnLayout {
        spacing: 20

        Loader {
            id: loader
            Layout.fillWidth: true
            active: false
            sourceComponent: TextField {
                objectName: "collectionNameField"
                text: dialog.initialText
                placeholderText: "e.g. Receipts, Inspiration"
                Accessible.role: Accessible.EditableText
                Accessible.name: "Collection name"
                Accessible.description: placeholderText
                onAccepted: dialog.submit()
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            Button {
                objectName: "dialogCancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                objectName: "dialogConfirm"
                text: dialog.confirmText
                onClicked: dialog.submit()
            }
        }
    }
}
