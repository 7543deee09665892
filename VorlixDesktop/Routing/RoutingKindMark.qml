import QtQuick
import Vorlix.UiKit

// A routing agent kind's mark: its symbol on a 26-point disc of its colour
// (`dot` false), or a 7-point dot in its colour, muted while the kind is off.
// `kind` is the raw value ("claude", "cursor", "codex", "agy", "codebuddy",
// "opencode").
Item {
    id: mark
    required property string kind
    property bool dot: false
    property bool active: true

    readonly property color kindColor: {
        switch (kind) {
        case "cursor": return VovevTheme.agentCursor
        case "codex": return VovevTheme.agentCodex
        case "agy": return VovevTheme.agentAgy
        case "codebuddy": return VovevTheme.agentCodebuddy
        case "opencode": return VovevTheme.agentOpencode
        default: return VovevTheme.accent
        }
    }
    readonly property string symbol: {
        switch (kind) {
        case "cursor": return "cursorarrow"
        case "codex":
        case "opencode": return "chevron.left.forwardslash.chevron.right"
        case "agy": return "arrow.up.forward.circle.fill"
        case "codebuddy": return "person.2.fill"
        default: return "sparkle"
        }
    }

    implicitWidth: dot ? 7 : 26
    implicitHeight: implicitWidth
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mark.dot ? (mark.active ? mark.kindColor : VovevColor.opacity(VovevTheme.textMuted, 0.4))
                        : VovevColor.opacity(mark.kindColor, 0.14)
    }
    SymbolIcon {
        visible: !mark.dot
        anchors.centerIn: parent
        name: mark.symbol
        size: 11
        font.weight: Font.DemiBold
        color: mark.kindColor
    }
}
