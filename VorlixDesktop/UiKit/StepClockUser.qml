import QtQuick
import Vorlix.UiKit

// Holds the step clock while `active` is true and the item it sits in is shown
// in a shown, unminimised window; lets go otherwise and when it goes.
Item {
    id: user
    property bool active: true
    readonly property bool holding: active && visible && Window.visibility !== Window.Hidden
        && Window.visibility !== Window.Minimized
    property bool held: false

    function sync() {
        if (holding && !held) {
            held = true
            StepClock.acquire()
        } else if (!holding && held) {
            held = false
            StepClock.release()
        }
    }
    onHoldingChanged: sync()
    Component.onCompleted: sync()
    Component.onDestruction: if (held) { held = false; StepClock.release() }
}
