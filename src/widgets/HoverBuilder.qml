import QtQuick

// Tracks whether the pointer is over its area (`hovered`) for the child to bind to, and shows
// `cursorShape` there.
Item {
    id: root

    default property alias content: holder.data
    property alias cursorShape: handler.cursorShape
    readonly property alias hovered: handler.hovered

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    HoverHandler {
        id: handler
        cursorShape: Qt.ArrowCursor
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
