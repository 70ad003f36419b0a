import QtQuick
import QtQuick.Controls
import Lorimek

// One labelled input of the sign-in form: the label above, a light grey field with a prefix icon
// and a hint, and under it the message of the last submit. A password field shows bullets until
// revealed, carries the eye button, and never gives its text to the clipboard.
Column {
    id: root

    property string label
    property string icon
    property string hint
    property string error
    property bool password: false
    property bool revealed: false
    property alias text: input.text
    property alias input: input

    signal revealToggled()
    signal submitted()

    spacing: 6

    Text {
        text: root.label
        font: Theme.body(12.5, Font.DemiBold)
        color: Theme.slate
        Accessible.ignored: true
    }

    TextField {
        id: input

        objectName: root.objectName + "Input"
        width: root.width
        height: 46
        leftPadding: 42
        rightPadding: root.password ? 44 : 14
        placeholderText: root.hint
        echoMode: root.password && !root.revealed ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        selectByMouse: !root.password
        inputMethodHints: root.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText)
                                        : Qt.ImhNoAutoUppercase
        activeFocusOnTab: true

        Accessible.role: Accessible.EditableText
        Accessible.name: root.label
        Accessible.description: root.error

        // A password leaves the field by no route: no copy, no cut (the shown text included).
        Keys.onShortcutOverride: (event) => {
            if (root.password && (event.matches(StandardKey.Copy) || event.matches(StandardKey.Cut)))
                event.accepted = true
        }
        Keys.onPressed: (event) => {
            if (root.password && (event.matches(StandardKey.Copy) || event.matches(StandardKey.Cut)))
                event.accepted = true
        }
        onAccepted: root.submitted()

        background: Rectangle {
            radius: 10
            color: Theme.chipGrey
            border.width: input.activeFocus ? 1.5 : 1
            border.color: input.activeFocus ? Theme.primaryBlue
                                            : root.error.length > 0 ? Theme.alpha(Theme.dangerRed, 0.6) : "transparent"
            Behavior on border.color { ColorAnimation { duration: Theme.fastDuration } }
        }

        AppIcon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: root.icon
            color: input.activeFocus ? Theme.primaryBlue : Theme.muted
        }

        // The eye: reachable by pointer and by assistive technology, left out of the Tab chain so
        // Tab runs name, email, password, submit.
        Item {
            id: eye
            objectName: root.objectName + "Reveal"
            visible: root.password
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: parent.height

            Accessible.role: Accessible.Button
            Accessible.name: root.revealed ? "Hide password" : "Show password"
            Accessible.onPressAction: root.revealToggled()

            Rectangle {
                anchors.centerIn: parent
                width: 30
                height: 30
                radius: 8
                color: eyeHover.hovered ? Theme.hoverGrey : "transparent"
                Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
            }
            AppIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                // An open eye while the password is hidden, a crossed-out one while it shows.
                name: root.revealed ? "visibility_off" : "visibility"
                color: eyeHover.hovered ? Theme.slate : Theme.muted
            }
            HoverHandler {
                id: eyeHover
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                // Takes the press, so the field under it neither moves its cursor nor selects.
                gesturePolicy: TapHandler.WithinBounds
                onTapped: root.revealToggled()
            }
            ToolTip.visible: eyeHover.hovered
            ToolTip.text: Accessible.name
            ToolTip.delay: Theme.tooltipDelay
        }
    }

    Text {
        objectName: root.objectName + "Error"
        visible: root.error.length > 0
        width: root.width
        text: root.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.body(12)
        color: Theme.dangerRed
        Accessible.ignored: true
    }
}
