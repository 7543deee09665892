import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

// The agent in a pane ("Claude", "Codex", …) in the agent's tint; shells
// and unknown programs get no badge.
Item {
    id: badge
    objectName: "agentKindBadge"

    // The raw kind: "claude", "codex", "cursor", "gemini", "agy", …
    property string kind

    readonly property string label: PaneBadgeRules.agentKindLabel(kind)
    readonly property string tintToken: PaneBadgeRules.agentKindTint(kind)
    readonly property bool shown: label.length > 0
    readonly property color tint: tintToken === "accent" ? VovevTheme.accent : VovevTheme.foreground

    VovevTheme.foregroundToken: tintToken === "accent" || tintToken === "" ? "textMuted" : tintToken
    implicitWidth: shown ? labelText.implicitWidth + 8 : 0
    implicitHeight: shown ? labelText.implicitHeight + 2 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.ignored: !shown

    BadgeCapsule {
        visible: badge.shown
        fill: VovevColor.opacity(badge.tint, 0.14)
        stroke: VovevColor.opacity(badge.tint, 0.35)
    }
    Text {
        id: labelText
        anchors.centerIn: parent
        visible: badge.shown
        text: badge.label
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.weight: Font.Medium
        color: badge.tint
    }
    HoverHandler {
        id: hover
        enabled: badge.shown
    }
    PlainToolTip {
        visible: hover.hovered
        text: badge.label
    }
}
