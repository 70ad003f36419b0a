import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The product's mark and name, with the button that collapses or expands the rail.
Item {
    id: brand

    property bool compact: false
    height: 44

    component LogoTile: Rectangle {
        width: 40
        height: 40
        radius: 4
        color: Theme.primaryBlue
        Image {
            anchors.fill: parent
            anchors.margins: 9
            source: "qrc:/assets/logo_white.png"
            sourceSize.width: 44
            sourceSize.height: 44
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }

    // Expanded: tile, name, tag line and the collapse button.
    Item {
        anchors.fill: parent
        visible: !brand.compact

        LogoTile {
            id: tile
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: collapseButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            clip: true

            Text {
                width: parent.width
                text: "Lorimek"
                font: Theme.headline(Font.Bold, 22, -0.4)
                color: Theme.ink
                elide: Text.ElideNone
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                text: "PRO WORKSPACE"
                font: Theme.label(9.5, Font.DemiBold, 1.2)
                color: Theme.primaryBlue
                maximumLineCount: 1
            }
        }
        Rectangle {
            id: collapseButton
            objectName: "collapseButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            radius: 8
            color: collapseHover.hovered ? Theme.hoverGrey : Theme.alpha(Theme.hoverGrey, 0)
            Behavior on color { ColorAnimation { duration: Theme.fastDuration } }

            AppIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "menu_open"
                color: collapseHover.hovered ? Theme.ink : Theme.muted
            }
            HoverHandler { id: collapseHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: shellModel.sidebarCollapsed = true }

            ToolTip.visible: collapseHover.hovered
            ToolTip.text: "Collapse sidebar"
            ToolTip.delay: Theme.tooltipDelay
        }
    }

    // Collapsed: the tile alone, turning into a menu button under the pointer.
    Item {
        id: expandButton
        objectName: "expandButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        visible: brand.compact

        LogoTile { visible: !expandHover.hovered }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.hoverGrey
            visible: expandHover.hovered
            AppIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: "menu"
                color: Theme.ink
            }
        }
        HoverHandler { id: expandHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: shellModel.sidebarCollapsed = false }

        ToolTip.visible: expandHover.hovered
        ToolTip.text: "Expand sidebar"
        ToolTip.delay: Theme.tooltipDelay
    }
}
