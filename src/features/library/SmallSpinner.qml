import QtQuick
import Lorimek

// A small turning arc for work in progress; it turns only while visible.
AppIcon {
    id: spinner

    width: 14
    height: 14
    name: "progress_arc"
    color: Theme.primaryBlue
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Searching"

    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible
    }
}
