import QtQuick
import Lorimek

// The indexing icon: one full turn every 1.2 s, without pause, while shown in a shown window.
AppIcon {
    id: icon

    readonly property bool spinning: spin.running && !spin.paused

    width: 19
    height: 19
    name: "sync"
    color: Theme.primaryBlue

    AnimationGate {
        id: gate
        item: icon
        when: true
    }

    RotationAnimation on rotation {
        id: spin
        from: 0
        to: 360
        duration: 1200
        loops: Animation.Infinite
        running: true
        paused: !gate.running
    }
}
