import QtQuick
import Vorlix.UiKit

// The background of an Inbox row: the card surface, square, with the hover
// fill over it, else a faint accent tint while unread.
Item {
    id: background
    property bool hovered: false
    property bool unread: false
    // The change of fill eases with the kit's motion.
    property bool animated: false
    // The row has keyboard focus.
    property bool focused: false

    VovevCard { anchors.fill: parent }
    Rectangle {
        objectName: "inboxRowFill"
        anchors.fill: parent
        color: background.hovered ? VovevTheme.hoverFill
            : background.unread ? VovevColor.opacity(VovevTheme.accent, 0.06) : "transparent"
        Behavior on color {
            enabled: background.animated
            ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
        }
    }
    FocusRing { shown: background.focused }
}
