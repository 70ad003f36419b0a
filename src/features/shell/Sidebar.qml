import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The navigation rail: brand, navigation items, profile section and indexing footer. 260 wide,
// 72 collapsed; while the width changes, rows keep their expanded layout and are clipped.
Item {
    id: rail

    objectName: "sidebar"
    readonly property bool collapsed: shellModel.sidebarCollapsed
    // The compact layout only once the rail has fully narrowed.
    readonly property bool compact: collapsed && width <= collapsedWidth + 0.5
    readonly property real expandedWidth: 260
    readonly property real collapsedWidth: 72
    readonly property real rowWidth: compact ? collapsedWidth - 24 : 236

    width: collapsed ? collapsedWidth : expandedWidth
    clip: true

    Behavior on width { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.4)
    }
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.hairline
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 20
        anchors.bottomMargin: 16

        Brand {
            id: brand
            width: rail.rowWidth
            compact: rail.compact
        }

        ListView {
            id: navList
            objectName: "navList"
            anchors.top: brand.bottom
            anchors.topMargin: 24
            anchors.bottom: profile.top
            anchors.bottomMargin: 12
            width: rail.rowWidth
            spacing: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            model: shellModel.navItems
            delegate: NavItem {
                width: navList.width
                compact: rail.compact
            }
        }

        ProfileSection {
            id: profile
            anchors.bottom: footer.top
            anchors.bottomMargin: 8
            width: rail.rowWidth
            compact: rail.compact
        }

        IndexingFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: rail.rowWidth
            compact: rail.compact
        }
    }
}
