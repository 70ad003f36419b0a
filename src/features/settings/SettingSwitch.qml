import QtQuick
import QtQuick.Controls
import Lorimek

// A switch that shows a setting and asks to change it: it keeps following `value` after the
// user flips it, so the saved setting, not the click, decides what it shows.
Switch {
    id: control

    property bool value
    signal changeRequested(bool on)

    checked: value
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    Keys.onReturnPressed: toggle(), toggled()
    Keys.onEnterPressed: toggle(), toggled()

    onToggled: {
        control.changeRequested(checked)
        checked = Qt.binding(function() { return control.value })
    }
}
