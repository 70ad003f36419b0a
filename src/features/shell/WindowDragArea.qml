import QtQuick
import QtQuick.Window
import Lorimek

// Dragging anywhere here moves the window; a double click maximizes or restores it.
Item {
    id: area

    WindowHandle {
        id: handle
        window: area.Window.window
    }
    DragHandler {
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: if (active) handle.startSystemMove()
    }
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onDoubleTapped: handle.toggleMaximized()
    }
}
