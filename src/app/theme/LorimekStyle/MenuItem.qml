import QtQuick
import QtQuick.Templates as T
import Lorimek

// A pop-up menu entry: its text, a check mark when it is checkable and checked, and an arrow
// when it opens a submenu.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: control.checkable ? 36 : 12
    rightPadding: control.subMenu ? 32 : 12
    font: Theme.body(13)

    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.checkable: control.checkable
    Accessible.checked: control.checked

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.ink : Theme.muted
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }

    indicator: AppIcon {
        x: 12
        y: (control.height - height) / 2
        width: 16
        height: 16
        visible: control.checkable && control.checked
        name: "check"
        color: Theme.primaryBlue
    }

    arrow: AppIcon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        width: 16
        height: 16
        visible: control.subMenu
        name: "chevron_right"
        color: Theme.muted
    }

    background: Rectangle {
        implicitWidth: 180
        implicitHeight: 36
        radius: 6
        color: control.highlighted ? Theme.chipGrey : "transparent"
    }
}
