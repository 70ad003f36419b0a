import QtQuick
import Lorimek

// The page background with two large soft glows, behind the child.
Rectangle {
    id: root

    default property alias content: holder.data

    color: Theme.pageBackground
    clip: true

    RadialGlow {
        width: 600
        height: 600
        x: root.width - 100 - width / 2
        y: 100 - height / 2
        colors: [Theme.alpha(Theme.primaryBlue, 0.12), Theme.alpha(Theme.lightBlue, 0.05), "transparent"]
    }
    RadialGlow {
        width: 700
        height: 700
        x: 100 - width / 2
        y: root.height - 100 - height / 2
        colors: [Theme.alpha(Theme.lightBlue, 0.10), Theme.alpha(Theme.primaryBlue, 0.04), "transparent"]
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
