import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// One navigation item of the rail (a delegate of shellModel.navItems).
Item {
    id: item

    required property string label
    required property string route
    required property string icon
    required property string activeIcon
    required property string badgeText
    required property bool active
    required property bool dividerBefore
    property bool compact: false
    readonly property alias hovered: hover.hovered
    readonly property color tint: active ? Theme.primaryBlue : (hovered ? Theme.ink : Theme.slate)

    objectName: "navItem:" + route
    height: (dividerBefore ? 17 : 0) + 44
    activeFocusOnTab: true

    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: active
    Accessible.onPressAction: shellModel.navigate(route)
    Keys.onReturnPressed: shellModel.navigate(route)
    Keys.onEnterPressed: shellModel.navigate(route)
    Keys.onSpacePressed: shellModel.navigate(route)

    Rectangle {
        id: divider
        visible: item.dividerBefore
        x: 8
        y: 8
        width: parent.width - 16
        height: 1
        color: Theme.hairline
    }

    Item {
        id: row
        y: item.dividerBefore ? 17 : 0
        width: item.compact ? 44 : parent.width
        height: 44
        anchors.horizontalCenter: item.compact ? parent.horizontalCenter : undefined

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.alpha(Theme.primaryBlue, item.active ? 0.08 : item.hovered || item.activeFocus ? 0.04 : 0)
            border.width: item.activeFocus ? 1.5 : 0
            border.color: Theme.alpha(Theme.primaryBlue, 0.6)
            Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
        }
        Rectangle {
            objectName: "accentBar"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 2.5
            height: 20
            radius: 1.25
            color: Theme.alpha(Theme.primaryBlue, item.active ? 1 : 0.5)
            opacity: item.active || item.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }
            Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
        }

        AppIcon {
            id: glyph
            x: item.compact ? (row.width - width) / 2 : 14
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: item.active ? item.activeIcon : item.icon
            color: item.tint
            Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
        }
        Text {
            objectName: "navLabel"
            visible: !item.compact
            anchors.left: glyph.right
            anchors.leftMargin: 12
            anchors.right: badge.visible ? badge.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: item.label
            font: Theme.body(14, item.active ? Font.DemiBold : Font.Medium)
            color: item.tint
            maximumLineCount: 1
            clip: true
        }
        Rectangle {
            id: badge
            objectName: "badge"
            visible: !item.compact && item.badgeText.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 20
            width: Math.max(26, badgeLabel.implicitWidth + 14)
            radius: 10
            color: item.active ? Theme.alpha(Theme.primaryBlue, 0.14) : Theme.chipGrey
            Text {
                id: badgeLabel
                objectName: "badgeLabel"
                anchors.centerIn: parent
                text: item.badgeText
                font: Theme.label(11, Font.DemiBold)
                color: item.active ? Theme.primaryBlue : Theme.muted
            }
        }

        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: shellModel.navigate(item.route)
        }

        ToolTip.visible: item.compact && hover.hovered
        ToolTip.text: item.label
        ToolTip.delay: Theme.tooltipDelay
    }
}
