import QtQuick
import Lorimek

// Image files and folders dropped anywhere on it are indexed where they lie. Shows its content
// and, while files are dragged over it, the drop overlay above; after a drop the snack bar says
// how many screenshots are on their way.
Item {
    id: dropTarget

    objectName: "dropImportTarget"
    default property alias content: holder.data
    property bool dragging: false

    Item {
        id: holder
        anchors.fill: parent
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            dropTarget.dragging = drag.hasUrls
            if (drag.hasUrls)
                drag.accept(Qt.CopyAction)
        }
        onExited: dropTarget.dragging = false
        onDropped: (drop) => {
            dropTarget.dragging = false
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            dropImporter.handleDrop(drop.urls, dropTarget)
        }
    }

    Connections {
        target: dropImporter
        function onFinished(requester, message) {
            if (requester === dropTarget && message.length > 0 && typeof snackBar !== "undefined")
                snackBar.show(message)
        }
    }

    DropOverlay {
        anchors.fill: parent
        shown: dropTarget.dragging
    }
}
