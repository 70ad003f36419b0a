import QtQuick
import Lorimek

// The indexing icon: one full turn every 1.2 s, without pause, while shown.
AppIcon {
    id: icon

    width: 19
    height: 19
    name: "sync"
    color: Theme.primaryBlue

    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: 1200
        loops: Animation.Infinite
        running: icon.visible
    }
}
