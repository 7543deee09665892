import QtQuick

// Whether a press on a control was meant for it. A list that changes after a
// click moves its rows, and the second press of a double click lands on
// whatever slid under the pointer: a press that comes within the platform's
// double-click interval of the item appearing or moving was aimed at what
// stood there before, and is not taken. The control reports its presses
// (`pressStarted()` from its pressed signal) and asks `takePress()` when it
// is clicked; a click with no press before it (an assistive technology's
// press action) is always taken.
QtObject {
    id: place
    required property Item item
    property double movedAt: Date.now()
    property double pressedAt: 0
    property bool pointerPress: false

    readonly property Connections moves: Connections {
        target: place.item
        function onXChanged() { place.movedAt = Date.now() }
        function onYChanged() { place.movedAt = Date.now() }
    }

    function pressStarted() {
        pressedAt = Date.now()
        pointerPress = true
    }
    function takePress() {
        const meant = !pointerPress || pressedAt - movedAt >= Qt.styleHints.mouseDoubleClickInterval
        pointerPress = false
        return meant
    }
}
