import QtQuick
import Vorlix.UiKit

// The model an agent runs ("opus", "o3", …) in muted type on a chip
// capsule; nothing without a label. Its tooltip is the reason given with
// the model, else the label.
Item {
    id: badge
    objectName: "pane-model-chip"

    property string label
    property string reason

    readonly property bool shown: label.length > 0

    implicitWidth: shown ? labelText.implicitWidth + 8 : 0
    implicitHeight: shown ? labelText.implicitHeight + 2 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: AccessibleIdentifiers.describe(objectName)
    Accessible.ignored: !shown

    BadgeCapsule {
        visible: badge.shown
        fill: VovevTheme.chipFill
    }
    Text {
        id: labelText
        anchors.centerIn: parent
        visible: badge.shown
        text: badge.label
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.weight: Font.Medium
        color: VovevTheme.textMuted
        maximumLineCount: 1
    }
    HoverHandler {
        id: hover
        enabled: badge.shown
    }
    PlainToolTip {
        visible: hover.hovered && text.length > 0
        text: badge.reason.length > 0 ? badge.reason : badge.label
    }
}
