import QtQuick
import Vorlix.UiKit

// An agent's avatar: a square tile in the agent's colour with the first
// letter of its label, a ring while it runs and a corner mark for a team
// manager. `kind` is "claude", "codex", "gemini", "shell" or "unknown".
Item {
    id: avatar
    required property string label
    required property string kind
    required property bool isRunning
    property real size: 26
    property bool isManager: false

    readonly property color kindColor: kind === "claude" ? VovevTheme.accent
        : kind === "codex" ? VovevTheme.agentCodex
        : kind === "gemini" ? VovevTheme.agentGemini
        : kind === "shell" ? VovevTheme.agentShell : VovevTheme.iconMuted

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        color: VovevColor.opacity(avatar.kindColor, 0.22)
        border.width: 1
        border.color: avatar.isRunning ? avatar.kindColor : VovevColor.opacity(avatar.kindColor, 0.45)
    }
    Text {
        anchors.centerIn: parent
        text: avatar.label.length > 0 ? avatar.label.charAt(0).toUpperCase() : "?"
        textFormat: Text.PlainText
        font.pixelSize: Math.round(avatar.size * 0.46)
        font.weight: Font.DemiBold
        color: avatar.kindColor
    }
    Rectangle {
        visible: avatar.isManager
        anchors.right: parent.right
        anchors.top: parent.top
        width: Math.round(avatar.size * 0.3)
        height: width
        color: avatar.kindColor
    }
}
