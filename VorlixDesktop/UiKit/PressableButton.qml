import QtQuick
import QtQuick.Controls.Basic

// The base of the kit's hand-drawn buttons (rows, swatches, tiles): under the
// keyboard Return and Enter press it as Space does, and a screen reader's
// Press does what a click does; neither acts while it is disabled. Draw
// keyboard focus with a FocusRing bound to visualFocus. A button that reads
// as something else (a tab, one choice of several) says so in
// `accessibleRole`: `Accessible.role` does not hold on a control.
AbstractButton {
    id: control
    property int accessibleRole: Accessible.NoRole
    focusPolicy: Qt.TabFocus
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (control.enabled)
            control.clicked()
    }
}
