import QtQuick
import QtQuick.Templates as T
import Lorimek

T.TextField {
    id: control

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    font: Theme.body(14)
    color: Theme.ink
    selectionColor: Theme.alpha(Theme.primaryBlue, 0.25)
    selectedTextColor: Theme.ink
    placeholderTextColor: Theme.muted
    verticalAlignment: TextInput.AlignVCenter

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: Theme.body(14)
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 44
        radius: 8
        color: "white"
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? Theme.primaryBlue : Theme.hairline
    }
}
