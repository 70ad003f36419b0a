import QtQuick
import Lorimek

// A page's heading: the title in the headline face (32, bold) above one line of body text.
Column {
    id: heading

    property string title
    property string line

    spacing: 4

    Text {
        objectName: "headingTitle"
        text: heading.title
        font: Theme.headline(Font.Bold, 32, -0.64)
        color: Theme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "headingLine"
        text: heading.line
        font: Theme.body(15)
        color: Theme.slate
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
