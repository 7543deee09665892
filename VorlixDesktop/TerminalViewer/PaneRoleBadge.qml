import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

// A pane's team role: a crown and "Manager" in the accent colour, or a
// person and "Worker" in the muted colour. Any other role, and none, draws
// nothing and takes no room. Without its word (`showWord` false) only the
// symbol remains; both forms' widths are published for the header's row.
Item {
    id: badge
    objectName: "paneRoleBadge"

    property string role
    property bool showWord: true

    readonly property int pill: PaneBadgeRules.rolePill(role)
    readonly property bool shown: pill !== PaneBadgeRules.None
    // Fixed English, as everywhere the roles are named.
    readonly property string word: pill === PaneBadgeRules.Manager ? "Manager" : "Worker"
    readonly property color tint: pill === PaneBadgeRules.Manager ? VovevTheme.accent : VovevTheme.textMuted
    readonly property real wordWidth: shown ? symbol.implicitWidth + 4 + wordText.implicitWidth + 12 : 0
    readonly property real symbolWidth: shown ? symbol.implicitWidth + 12 : 0

    implicitWidth: showWord ? wordWidth : symbolWidth
    implicitHeight: shown ? Math.max(symbol.implicitHeight, wordText.implicitHeight) + 6 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: shown ? word : ""
    Accessible.ignored: !shown

    BadgeCapsule {
        visible: badge.shown
        fill: VovevColor.opacity(badge.tint, 0.14)
        stroke: VovevColor.opacity(badge.tint, 0.35)
    }
    Row {
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        visible: badge.shown
        SymbolIcon {
            id: symbol
            anchors.verticalCenter: parent.verticalCenter
            name: badge.pill === PaneBadgeRules.Manager ? "crown.fill" : "person.fill"
            size: 9
            font.weight: Font.DemiBold
            color: badge.tint
        }
        Text {
            id: wordText
            objectName: "paneRoleWord"
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.showWord
            text: badge.word
            textFormat: Text.PlainText
            font: FontScale.captionSemibold
            color: badge.tint
        }
    }
    HoverHandler {
        id: hover
        enabled: badge.shown
    }
    PlainToolTip {
        visible: hover.hovered
        text: badge.word
    }
}
