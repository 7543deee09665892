import QtQuick
import Vorlix.UiKit

// Keyboard focus on a row or chip drawn by hand: a ring inside its edge in
// the accent. Put it last in the control's background and bind `shown` to
// the control's visualFocus.
Rectangle {
    property bool shown: false
    objectName: "focusRing"
    anchors.fill: parent
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: VovevTheme.accent
}
