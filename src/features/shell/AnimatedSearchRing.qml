import QtQuick
import Qt5Compat.GraphicalEffects
import Lorimek
import "qrc:/widgets"

// The ring around the search field: a sweep of blues that turns slowly, pulses and grows
// stronger while the field has the keyboard focus. The sweep and the glows are painted once;
// turning rotates the painted sweep and pulsing fades painted layers, and both run only while
// they mean something (AnimationGate): while a search waits or runs, and for a while after the
// field gains the focus or is edited. Never on a hidden or minimised window.
Item {
    id: ring

    default property alias content: holder.data
    // The field has the keyboard focus.
    property bool active: false
    // A search is waiting or running.
    property bool busy: false
    readonly property bool animating: gate.running
    readonly property bool turning: turn.running && !turn.paused
    readonly property bool pulsing: pulseAnimation.running
    // The sweep needs a mask, which the software renderer cannot draw.
    readonly property bool sweepShown: GraphicsInfo.api !== GraphicsInfo.Software
    property alias attentionSpan: gate.attentionSpan
    property real pulse: 0
    property real strength: active ? 1 : 0.5
    property real thickness: active ? 1.8 : 1.2
    // 1 in the focused look, 0 in the calm one; the glows cross-fade on it.
    property real focusLook: active ? 1 : 0

    // Starts the ring's attention span again (the field was edited).
    function renew() { gate.renew() }

    Behavior on strength { NumberAnimation { duration: 160 } }
    Behavior on thickness { NumberAnimation { duration: 160 } }
    Behavior on focusLook { NumberAnimation { duration: 160 } }

    AnimationGate {
        id: gate
        item: ring
        when: ring.busy
        attention: ring.active
        attentionSpan: 8000
        requireActiveWindow: true
    }

    // The sweep's turn, in degrees.
    property real angle: 0

    NumberAnimation {
        id: turn
        target: ring
        property: "angle"
        from: 0
        to: 360
        duration: 6000
        loops: Animation.Infinite
        running: true
        paused: !gate.running
    }

    SequentialAnimation {
        id: pulseAnimation
        loops: Animation.Infinite
        running: gate.running && ring.active
        NumberAnimation { target: ring; property: "pulse"; to: 1; duration: 2000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: ring; property: "pulse"; to: 0; duration: 2000; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) settle.start()
    }
    NumberAnimation { id: settle; target: ring; property: "pulse"; to: 0; duration: 300 }

    // The glow: the calm one, and the focused one at the pulse's rest and at its peak.
    BoxShadow {
        anchors.fill: band
        radius: height / 2
        offsetY: 3
        color: Theme.alpha(Theme.primaryBlue, 0.05)
        blur: 4
        spread: 1
        opacity: 1 - ring.focusLook
        visible: opacity > 0
    }
    BoxShadow {
        anchors.fill: band
        radius: height / 2
        offsetY: 3
        color: Theme.alpha(Theme.primaryBlue, 0.12)
        blur: 12
        spread: -2
        opacity: ring.focusLook * (1 - ring.pulse)
        visible: opacity > 0
    }
    BoxShadow {
        anchors.fill: band
        radius: height / 2
        offsetY: 3
        color: Theme.alpha(Theme.primaryBlue, 0.2)
        blur: 20
        spread: 0
        opacity: ring.focusLook * ring.pulse
        visible: opacity > 0
    }

    // The sweep's area, larger than the ring at its widest so that it covers it at every angle.
    Item {
        id: band
        x: -ring.thickness
        y: -ring.thickness
        width: ring.width + 2 * ring.thickness
        height: ring.height + 2 * ring.thickness
    }
    // The sweep and its mask exist only where they can be drawn: under the software renderer
    // they would be built and painted for nothing.
    Loader {
        anchors.fill: band
        active: ring.sweepShown
        sourceComponent: Item {
            Item {
                id: painted
                anchors.fill: parent
                visible: false

                Item {
                    objectName: "searchRingSweep"
                    anchors.centerIn: parent
                    width: 720
                    height: 720
                    rotation: ring.angle

                    SearchRingPainter {
                        anchors.fill: parent
                        textureSize: Qt.size(360, 360)
                        part: SearchRingPainter.Base
                        opacity: ring.strength
                    }
                    SearchRingPainter {
                        anchors.fill: parent
                        textureSize: Qt.size(360, 360)
                        part: SearchRingPainter.Pulse
                        opacity: ring.strength * ring.pulse
                        visible: opacity > 0
                    }
                }
            }
            Rectangle {
                id: pill
                anchors.fill: parent
                radius: height / 2
                antialiasing: true
                visible: false
            }
            OpacityMask {
                objectName: "searchRing"
                anchors.fill: parent
                source: painted
                maskSource: pill
            }
        }
    }
    // Without the sweep: a plain outline in the sweep's middle blue, stronger when focused.
    Rectangle {
        objectName: "searchRingOutline"
        anchors.fill: band
        visible: !ring.sweepShown
        radius: height / 2
        antialiasing: true
        color: "transparent"
        border.width: ring.thickness
        border.color: Theme.alpha(Theme.primaryBlue, 0.22 + 0.3 * ring.focusLook)
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
