import QtQuick
import Lorimek

// A loading placeholder: a blue band sweeping across chip grey every 1.8 s while shown in a
// shown window. The band is a coloured mesh: nothing is painted or layered per placeholder.
// The software renderer cannot draw the mesh, and a band moving under it would still cost a
// repaint of every placeholder on every frame: there the placeholder is plain grey and still.
Item {
    id: root

    property real radius: 0
    property bool sweeps: GraphicsInfo.api !== GraphicsInfo.Software
    // The animation value, 0 to 1 along one sweep.
    property real progress: 0
    readonly property bool animating: gate.running

    AnimationGate {
        id: gate
        item: root
        when: root.sweeps
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1800
        loops: Animation.Infinite
        running: true
        paused: !gate.running
    }

    // What shows where the mesh cannot be drawn (the software renderer).
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.chipGrey
    }
    ShimmerPainter {
        anchors.fill: parent
        visible: root.sweeps
        radius: root.radius
        progress: root.progress
    }
}
