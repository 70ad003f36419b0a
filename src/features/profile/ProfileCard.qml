import QtQuick
import Lorimek
import "qrc:/widgets"

// A card of the profile page: white, rounded, a hairline border and a soft shadow; padding 24.
Item {
    id: card

    default property alias content: holder.data
    property real padding: 24

    implicitHeight: holder.childrenRect.height + 2 * padding

    Accessible.role: Accessible.Grouping

    BoxShadow {
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.04)
        blur: 12
        offsetY: 2
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "white"
        border.width: 1
        border.color: Theme.hairline
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
