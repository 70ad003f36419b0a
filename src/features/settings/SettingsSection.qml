import QtQuick
import Lorimek
import "qrc:/widgets"

// One section of the settings screen: a frosted card whose border answers the pointer, with an
// icon tile and title, the description, and the section's own content below.
GradientBorderCard {
    id: section

    property string icon
    property string title
    property string description
    default property alias body: content.data

    highlighted: hover.hovered
    implicitHeight: column.implicitHeight + 2 * padding

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    HoverHandler { id: hover }

    Column {
        id: column
        width: section.width - 2 * section.padding
        spacing: 0

        Row {
            spacing: 12

            Rectangle {
                width: 34
                height: 34
                radius: 10
                color: Theme.alpha(Theme.primaryBlue, 0.08)
                border.width: 1
                border.color: Theme.alpha(Theme.primaryBlue, 0.22)
                AppIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: section.icon
                    brandGradient: true
                }
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                role: "largeTitle"
                text: section.title
            }
        }
        Item { width: 1; height: 12 }
        AppText {
            width: parent.width
            role: "smallBody"
            text: section.description
            wrapMode: Text.WordWrap
            visible: text.length > 0
        }
        Item { width: 1; height: 16; visible: content.children.length > 0 }
        Column {
            id: content
            width: parent.width
            spacing: 10
        }
    }
}
