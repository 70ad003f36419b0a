import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// A labelled single-line field that commits its whole text on Enter and whenever it loses the
// keyboard focus (edited or not). Its text is taken from `initialText` once, when it is created.
Column {
    id: root

    property string label
    property string hint
    property string initialText
    signal committed(string text)
    property alias field: input

    spacing: 8

    AppText {
        role: "largeLabel"
        text: root.label
        font: Theme.body(13, Font.DemiBold)
    }
    TextField {
        id: input
        objectName: "settingsTextField"
        width: root.width
        placeholderText: root.hint
        Accessible.role: Accessible.EditableText
        Accessible.name: root.label
        Accessible.description: root.hint
        Component.onCompleted: text = root.initialText
        onAccepted: root.committed(text)
        onActiveFocusChanged: {
            if (!activeFocus)
                root.committed(text)
        }
    }
}
