import QtQuick
import Lorimek

// An arc turning once every 900 ms while shown: the busy sign of buttons and loading pages.
AppIcon {
    id: spinner

    width: 20
    height: 20
    name: "progress_arc"
    color: Theme.primaryBlue

    Accessible.role: Accessible.Animation
    Accessible.name: "Loading"

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible
    }
}
