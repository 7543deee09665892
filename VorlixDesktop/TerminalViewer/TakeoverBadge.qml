import QtQuick
import Vorlix.UiKit
import Vorlix.Foundation

// "Takeover" in the status colour while another device takes the pane over
// and the daemon keeps it parked in its takeover window; nothing otherwise.
Item {
    id: badge
    objectName: "takeoverBadge"

    property bool isTakeoverParked: false

    readonly property string label: qsTr("macos.terminal_viewer_window.takeover")

    implicitWidth: isTakeoverParked ? labelText.implicitWidth + 8 : 0
    implicitHeight: isTakeoverParked ? labelText.implicitHeight + 2 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.ignored: !isTakeoverParked

    BadgeCapsule {
        visible: badge.isTakeoverParked
        fill: VovevColor.opacity(VovevTheme.statusOk, 0.14)
        stroke: VovevColor.opacity(VovevTheme.statusOk, 0.35)
    }
    Text {
        id: labelText
        anchors.centerIn: parent
        visible: badge.isTakeoverParked
        text: badge.label
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.weight: Font.Medium
        color: VovevTheme.statusOk
    }
    HoverHandler {
        id: hover
        enabled: badge.isTakeoverParked
    }
    PlainToolTip {
        visible: hover.hovered
        text: qsTr("macos.terminal_viewer_window.this_pane_is_being_taken_over_it_is")
    }
}
