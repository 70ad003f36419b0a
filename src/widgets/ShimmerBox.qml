import QtQuick
import Qt5Compat.GraphicalEffects
import Lorimek

// A loading placeholder: a blue band sweeping across chip grey every 1.8 s while shown in a
// shown window. The band is painted once; the sweep only moves it.
Item {
    id: root

    property real radius: 0
    // The animation value, 0 to 1 along one sweep.
    property real progress: 0
    readonly property bool animating: gate.running

    AnimationGate {
        id: gate
        item: root
        when: true
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1800
        loops: Animation.Infinite
        running: true
        paused: !gate.running
    }

    // What shows where the mask cannot be drawn (the software renderer).
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.chipGrey
    }
    Item {
        id: strip
        anchors.fill: parent
        visible: false

        // The band at the start of a sweep, 2.8 box widths long; one sweep moves it 1.8 widths.
        ShimmerPainter {
            x: (root.progress - 1) * 1.8 * root.width
            width: 2.8 * root.width
            height: root.height
        }
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.radius
        antialiasing: true
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: strip
        maskSource: shape
    }
}
