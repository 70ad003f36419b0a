import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"
import "qrc:/features/collections"

// The open screenshot over the whole window: a dark backdrop (a click on it closes), the image
// at full resolution fitted inside the window less its margins, and the row of actions. The
// wheel zooms (1x to 8x the fitted size, about the pointer), dragging pans a zoomed image; +, -
// and 0 do the same from the keyboard, Left and Right step (the shell's keys), Esc closes.
FocusScope {
    id: viewer

    objectName: "imageViewer"
    focus: true
    // Tab from the viewer enters its buttons, which keep the focus among themselves.
    activeFocusOnTab: true

    readonly property real minZoom: 1
    readonly property real maxZoom: 8
    property real zoom: 1
    property real panX: 0
    property real panY: 0
    property Item returnFocusTo: null

    // The fitted size of the picture in the stage.
    readonly property bool pictureReady: picture.status === Image.Ready
    readonly property real naturalWidth: Math.max(1, pictureReady ? picture.implicitWidth
                                                  : viewerState.imageWidth > 0 ? viewerState.imageWidth
                                                  : placeholder.implicitWidth)
    readonly property real naturalHeight: Math.max(1, pictureReady ? picture.implicitHeight
                                                   : viewerState.imageHeight > 0 ? viewerState.imageHeight
                                                   : placeholder.implicitHeight)
    readonly property real fitScale: Math.min(stage.width / naturalWidth, stage.height / naturalHeight)
    readonly property real shownWidth: naturalWidth * fitScale * zoom
    readonly property real shownHeight: naturalHeight * fitScale * zoom

    function clampPan() {
        const maxX = Math.max(0, (shownWidth - stage.width) / 2)
        const maxY = Math.max(0, (shownHeight - stage.height) / 2)
        panX = Math.max(-maxX, Math.min(maxX, panX))
        panY = Math.max(-maxY, Math.min(maxY, panY))
    }
    // Zooms to `next`, keeping the stage point (px, py) where it is.
    function zoomTo(next, px, py) {
        next = Math.max(minZoom, Math.min(maxZoom, next))
        const ratio = next / zoom
        const cx = stage.width / 2 + panX
        const cy = stage.height / 2 + panY
        panX += (px - cx) * (1 - ratio)
        panY += (py - cy) * (1 - ratio)
        zoom = next
        clampPan()
    }
    function resetZoom() {
        zoom = 1
        panX = 0
        panY = 0
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: viewerState.title

    opacity: 0
    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: 280
        easing.type: Easing.OutCubic
    }

    function takeFocus() {
        viewer.forceActiveFocus()
    }
    Component.onCompleted: {
        returnFocusTo = Window.activeFocusItem
        // Once the loader has placed the viewer in the window.
        Qt.callLater(viewer.takeFocus)
    }
    Component.onDestruction: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
    }

    Connections {
        target: viewerState
        // Stepping replaces the image at once, fitted again.
        function onSelectedChanged() { viewer.resetZoom() }
    }

    Keys.onPressed: (event) => {
        const ctrl = event.modifiers & Qt.ControlModifier
        if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) {
            zoomTo(zoom * 1.25, stage.width / 2 + panX, stage.height / 2 + panY)
            event.accepted = true
        } else if (event.key === Qt.Key_Minus) {
            zoomTo(zoom / 1.25, stage.width / 2 + panX, stage.height / 2 + panY)
            event.accepted = true
        } else if (event.key === Qt.Key_0 && !ctrl) {
            resetZoom()
            event.accepted = true
        }
    }

    Rectangle {
        objectName: "viewerBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.88)
        MouseArea {
            anchors.fill: parent
            onClicked: viewerState.closeViewer()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        id: stage

        objectName: "viewerStage"
        anchors.fill: parent
        anchors.leftMargin: 56
        anchors.rightMargin: 56
        anchors.bottomMargin: 56
        anchors.topMargin: 72

        // The card's image, already decoded, until the full one is ready.
        Image {
            id: placeholder
            objectName: "viewerPlaceholder"
            anchors.centerIn: parent
            width: viewer.shownWidth
            height: viewer.shownHeight
            visible: picture.status === Image.Loading
            source: picture.status === Image.Loading ? viewerState.thumbnailSource : ""
            sourceSize.width: 512
            asynchronous: true
            smooth: true
        }

        Image {
            id: picture

            objectName: "viewerImage"
            x: (stage.width - width) / 2 + viewer.panX
            y: (stage.height - height) / 2 + viewer.panY
            width: viewer.shownWidth
            height: viewer.shownHeight
            source: viewerState.imageSource
            asynchronous: true
            smooth: true
            mipmap: true
            cache: false
            visible: status === Image.Ready
            Accessible.role: Accessible.Graphic
            Accessible.name: viewerState.title

            // A click on the picture stays here; a drag pans a zoomed picture.
            MouseArea {
                anchors.fill: parent
                cursorShape: viewer.zoom > 1 ? (pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor) : Qt.ArrowCursor
                property point last
                onPressed: (mouse) => last = mapToItem(stage, mouse.x, mouse.y)
                onPositionChanged: (mouse) => {
                    const at = mapToItem(stage, mouse.x, mouse.y)
                    viewer.panX += at.x - last.x
                    viewer.panY += at.y - last.y
                    last = at
                    viewer.clampPan()
                }
                onDoubleClicked: (mouse) => {
                    const at = mapToItem(stage, mouse.x, mouse.y)
                    if (viewer.zoom > 1)
                        viewer.resetZoom()
                    else
                        viewer.zoomTo(2.5, at.x, at.y)
                }
            }
        }

        WheelHandler {
            target: null
            onWheel: (event) => {
                const steps = event.angleDelta.y / 120
                const at = Qt.point(point.position.x, point.position.y)
                viewer.zoomTo(viewer.zoom * Math.pow(1.2, steps), at.x, at.y)
            }
        }

        Item {
            objectName: "viewerBroken"
            anchors.centerIn: parent
            width: 48
            height: 48
            visible: picture.status === Image.Error
            Accessible.role: Accessible.Graphic
            Accessible.name: "The image cannot be shown"
            AppIcon {
                anchors.fill: parent
                name: "broken_image"
                color: Qt.rgba(1, 1, 1, 0.54)
            }
        }
    }

    Row {
        id: buttons

        objectName: "viewerButtons"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.rightMargin: 24
        spacing: 8

        ViewerButton {
            id: copyTextButton
            visible: viewerState.copyableText.length > 0
            icon: "text_copy"
            label: "Copy text from screenshot"
            onActivated: viewerState.copyText()
            KeyNavigation.backtab: closeButton
        }
        ViewerButton {
            id: copyImageButton
            icon: "copy"
            label: "Copy image"
            onActivated: viewerState.copyImage()
            KeyNavigation.backtab: copyTextButton.visible ? copyTextButton : closeButton
        }
        ViewerButton {
            icon: "folder_open"
            label: "Show in folder"
            onActivated: viewerState.showInFolder()
        }
        ViewerButton {
            icon: "open_in_new"
            label: "Open with default app"
            onActivated: viewerState.openWithDefaultApp()
        }
        ViewerButton {
            id: menuButton
            icon: "more_horiz"
            label: "Screenshot actions"
            tooltipAllowed: !screenshotMenu.busy
            onActivated: screenshotMenu.popup(menuButton)

            ScreenshotMenu {
                id: screenshotMenu
                screenshotId: viewerState.selectedId
                path: viewerState.selected.path !== undefined ? viewerState.selected.path : ""
                ocrText: viewerState.copyableText
                collectionId: appRouter.location.startsWith("/collections/") ? appRouter.collectionId : -1
            }
        }
        ViewerButton {
            id: closeButton
            icon: "close"
            label: "Close (Esc)"
            onActivated: viewerState.closeViewer()
            KeyNavigation.tab: copyTextButton.visible ? copyTextButton : copyImageButton
        }
    }
}
