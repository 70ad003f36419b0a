import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The strip above every page: the search field, centred, over the window's drag area, with the
// window buttons at the right end.
Rectangle {
    id: bar

    objectName: "topBar"
    readonly property alias searchInput: input
    readonly property bool focused: input.activeFocus

    height: 80
    color: "white"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    WindowDragArea {
        anchors.fill: parent
    }

    AnimatedSearchRing {
        id: ring
        objectName: "searchField"
        active: bar.focused
        busy: searchBar.loading
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -0.5
        width: Math.min(bar.focused ? 700 : 620, Math.max(240, bar.width - 2 * (controls.width + 24)))
        height: 50
        Behavior on width { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

        Rectangle {
            id: field
            anchors.fill: parent
            radius: height / 2
            color: "white"

            Item {
                id: leading
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22

                AppIcon {
                    objectName: "searchIcon"
                    anchors.fill: parent
                    visible: !searchBar.loading
                    name: "search"
                    color: bar.focused ? Theme.primaryBlue : Theme.slate
                    Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
                }
                AppIcon {
                    id: progress
                    objectName: "searchProgress"
                    readonly property bool spinning: progressSpin.running && !progressSpin.paused
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: searchBar.loading
                    name: "progress_arc"
                    color: Theme.primaryBlue
                    AnimationGate {
                        id: progressGate
                        item: progress
                        when: searchBar.loading
                    }
                    RotationAnimation on rotation {
                        id: progressSpin
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                        running: true
                        paused: !progressGate.running
                    }
                }
            }

            TextInput {
                id: input
                objectName: "searchInput"
                Accessible.role: Accessible.EditableText
                Accessible.name: "Search"
                Accessible.editable: true
                anchors.left: leading.right
                anchors.leftMargin: 14
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.rightMargin: clearButton.visible ? 8 : 24
                anchors.verticalCenter: parent.verticalCenter
                Component.onCompleted: text = searchBar.text
                font: Theme.body(15)
                color: Theme.ink
                selectionColor: Theme.alpha(Theme.primaryBlue, 0.25)
                selectedTextColor: Theme.ink
                selectByMouse: true
                clip: true

                onTextEdited: {
                    searchBar.edit(text)
                    ring.renew()
                }
                Keys.onPressed: (event) => {
                    if (shellModel.handleKey(event.key, event.modifiers, true))
                        event.accepted = true
                }

                Text {
                    objectName: "searchHint"
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0 && !input.preeditText
                    text: "Search anything you've ever seen..."
                    font: input.font
                    color: Theme.muted
                    elide: Text.ElideRight
                }
            }

            Item {
                id: clearButton
                objectName: "clearButton"
                visible: searchBar.hasText
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30

                Rectangle {
                    anchors.fill: parent
                    radius: 15
                    color: clearHover.hovered ? Theme.chipGrey : Theme.alpha(Theme.chipGrey, 0)
                    Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
                }
                AppIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "close"
                    color: clearHover.hovered ? Theme.ink : Theme.muted
                }
                HoverHandler { id: clearHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: searchBar.clear() }

                ToolTip.visible: clearHover.hovered
                ToolTip.text: "Clear (Esc)"
                ToolTip.delay: Theme.tooltipDelay
            }
        }
    }

    Connections {
        target: searchBar
        // Changes from elsewhere (Esc, the clear button) reach the field; its own edits do not
        // move the caret.
        function onTextChanged(text) {
            if (text !== input.text) {
                input.text = text
                input.cursorPosition = text.length
            }
        }
    }
    Connections {
        target: shellModel
        function onSearchFocusRequested() { input.forceActiveFocus() }
    }

    WindowControls {
        id: controls
        anchors.top: parent.top
        anchors.right: parent.right
    }
}
