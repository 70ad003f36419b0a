import QtQuick
import Lorimek

// A loading placeholder: a blue band sweeping across chip grey every 1.8 s while shown.
ShimmerPainter {
    id: root

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1800
        loops: Animation.Infinite
        running: root.visible
    }
}
