import QtQuick
import Lorimek
import "qrc:/widgets"

// The ring around the search field: a slowly turning sweep of blues that pulses and grows
// stronger while the field has the keyboard focus.
Item {
    id: ring

    default property alias content: holder.data
    property bool active: false
    property real turn: 0
    property real pulse: 0
    property real strength: active ? 1 : 0.5
    property real thickness: active ? 1.8 : 1.2

    Behavior on strength { NumberAnimation { duration: 160 } }
    Behavior on thickness { NumberAnimation { duration: 160 } }

    NumberAnimation on turn {
        from: 0
        to: 1
        duration: 6000
        loops: Animation.Infinite
        running: true
    }

    SequentialAnimation {
        id: pulseAnimation
        loops: Animation.Infinite
        running: ring.active
        NumberAnimation { target: ring; property: "pulse"; from: 0; to: 1; duration: 2000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: ring; property: "pulse"; from: 1; to: 0; duration: 2000; easing.type: Easing.InOutQuad }
    }
    onActiveChanged: if (!active) pulse = 0

    BoxShadow {
        x: -ring.thickness
        y: -ring.thickness
        width: ring.width + 2 * ring.thickness
        height: ring.height + 2 * ring.thickness
        radius: height / 2
        offsetY: 3
        color: Theme.alpha(Theme.primaryBlue, ring.active ? 0.12 + 0.08 * ring.pulse : 0.05)
        blur: ring.active ? 12 + 8 * ring.pulse : 4
        spread: ring.active ? -2 + 2 * ring.pulse : 1
    }
    SearchRingPainter {
        objectName: "searchRing"
        x: -ring.thickness
        y: -ring.thickness
        width: ring.width + 2 * ring.thickness
        height: ring.height + 2 * ring.thickness
        turn: ring.turn
        pulse: ring.pulse
        strength: ring.strength
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
