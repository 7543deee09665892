import QtQuick
import Vorlix.UiKit
import Vorlix.Foundation

// "Waiting on you" in the accent colour while the pane's agent waits for
// the user's answer (in the primary text colour on a row that is selected
// or hovered, whose fill the accent would fade into); nothing otherwise.
Item {
    id: badge
    objectName: "paneAwaitingBadge"

    property bool isAwaiting: false
    property bool emphasised: false
    readonly property color ink: emphasised ? VovevTheme.textPrimary : VovevTheme.accent

    readonly property string label: qsTr("terminal_viewer.sidebar.awaiting")

    implicitWidth: isAwaiting ? row.implicitWidth + 8 : 0
    implicitHeight: isAwaiting ? row.implicitHeight + 2 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.ignored: !isAwaiting

    BadgeCapsule {
        visible: badge.isAwaiting
        fill: VovevColor.opacity(VovevTheme.accent, 0.14)
        stroke: VovevColor.opacity(VovevTheme.accent, badge.emphasised ? 0.8 : 0.35)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        visible: badge.isAwaiting
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "hand.raised.fill"
            size: 8
            color: badge.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.label
            textFormat: Text.PlainText
            font.pixelSize: 9
            font.weight: Font.Medium
            color: badge.ink
        }
    }
}
