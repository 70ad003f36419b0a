import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The "···" button of a screenshot card: a white disc like the card's favourite button that
// opens the screenshot menu. Reachable with Tab from its card; Enter, Space or a click open it.
Item {
    id: button

    // The ScreenshotCard it sits on; the card sets it.
    property Item card: null
    // Whether the card must keep it shown (its menu or dialog is open, or it has the focus).
    readonly property bool engaged: menuBusy || activeFocus
    readonly property bool menuBusy: menuSlot.item !== null && menuSlot.item.busy

    objectName: "screenshotMenuButton"
    implicitWidth: 32
    implicitHeight: 32
    activeFocusOnTab: true

    function openMenu() {
        menuSlot.active = true
        menuSlot.item.popup(button)
    }

    Accessible.role: Accessible.Button
    Accessible.name: "Screenshot actions"
    Accessible.onPressAction: button.openMenu()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
                || event.key === Qt.Key_Menu) {
            button.openMenu()
            event.accepted = true
        }
    }

    CardShadow {
        radius: 16
        blur: 4
        offsetY: 2
        color: Qt.rgba(0, 0, 0, 0.10)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.9)
        border.width: button.activeFocus ? 1.5 : 0
        border.color: Theme.primaryBlue
    }
    AppIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        name: "more_horiz"
        color: area.containsMouse || button.activeFocus ? Theme.ink : Theme.slate
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.openMenu()
    }
    ToolTip.visible: area.containsMouse && !button.menuBusy
    ToolTip.text: "Screenshot actions"
    ToolTip.delay: Theme.tooltipDelay

    // Built the first time it opens: a pointer crossing the grid shows many buttons and opens
    // few menus, and building a menu costs more than its card.
    Loader {
        id: menuSlot
        active: false
        sourceComponent: ScreenshotMenu {
            screenshotId: button.card ? button.card.screenshotId : -1
            path: button.card ? button.card.path : ""
            ocrText: button.card ? button.card.ocrText : ""
            collectionId: button.card && button.card.collectionId !== undefined ? button.card.collectionId : -1
        }
    }
}
