import QtQuick

// After `delay` ms, fades the child in once over 280 ms while it rises from 12 % of its height
// below its place. Removed before the delay ends, it never starts. With `active` false the child
// is simply there.
Item {
    id: root

    default property alias content: holder.data
    property int delay: 0
    property bool active: true
    property real progress: active ? 0 : 1
    readonly property bool started: animation.running || progress > 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: root.progress
        transform: Translate { y: (1 - root.progress) * 0.12 * root.height }
    }

    NumberAnimation {
        id: animation
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: 280
        easing.type: Easing.OutCubic
    }

    Timer {
        id: delayTimer
        interval: Math.max(0, root.delay)
        onTriggered: animation.start()
    }

    Component.onCompleted: {
        if (!active)
            return
        if (delay > 0)
            delayTimer.start()
        else
            animation.start()
    }
}
