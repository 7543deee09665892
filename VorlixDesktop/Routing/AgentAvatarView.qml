import QtQuick
import Vorlix.UiKit
import Vorlix.Routing

// An agent's round avatar: a disc and ring in its kind's colour (the accent
// for a team's manager), the kind's symbol or, for an unknown kind, the
// monogram of its label; while the agent works a pulsing ring around it, and
// a status dot at the bottom-trailing corner. `kind` is "claude", "codex",
// "gemini", "shell" or "unknown".
Item {
    id: avatar
    required property string label
    required property string kind
    required property bool isRunning
    property real size: 26
    property bool isManager: false

    readonly property color kindColor: kind === "claude" ? VovevTheme.accent
        : kind === "codex" ? VovevTheme.agentCodex
        : kind === "gemini" ? VovevTheme.agentGemini : VovevTheme.agentShell
    readonly property color glyphBase: isManager ? VovevTheme.accent : kindColor
    // The symbol keeps its full colour when idle (a faded one fell below 3:1
    // on a selected row); the ring, the disc and the dot say idle.
    readonly property color tint: glyphBase
    readonly property string symbol: AgentAvatarRules.symbol(kind, isManager)
    readonly property bool pulsePhase: RunningPulse.phase

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // The pulse ring, only while the agent works.
    Rectangle {
        objectName: "avatarPulse"
        visible: avatar.isRunning
        anchors.centerIn: parent
        width: avatar.size + 5
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: VovevColor.opacity(VovevTheme.accent, avatar.pulsePhase ? 0.72 : 0.55)
        Behavior on border.color { ColorAnimation { duration: VovevTheme.pulseDuration } }
    }
    // Disc and ring.
    Rectangle {
        objectName: "avatarDisc"
        anchors.fill: parent
        radius: width / 2
        color: avatar.isRunning || avatar.isManager ? VovevColor.opacity(VovevTheme.accent, 0.16)
                                                   : VovevColor.opacity(avatar.kindColor, 0.10)
        border.width: 1
        border.color: avatar.isManager ? VovevColor.opacity(VovevTheme.accent, 0.65)
                                       : VovevColor.opacity(avatar.kindColor, avatar.isRunning ? 0.55 : 0.28)
    }
    // The sheen: a second ring, white at the top fading out downwards.
    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const gradient = ctx.createLinearGradient(0, 0, 0, height)
            gradient.addColorStop(0, Qt.rgba(1, 1, 1, 0.2))
            gradient.addColorStop(1, Qt.rgba(1, 1, 1, 0))
            ctx.strokeStyle = gradient
            ctx.lineWidth = 1
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 0.5, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
    SymbolIcon {
        objectName: "avatarSymbol"
        visible: avatar.symbol !== ""
        anchors.centerIn: parent
        name: avatar.symbol
        size: Math.round(avatar.size * 0.42)
        font.weight: Font.DemiBold
        color: avatar.tint
    }
    Text {
        objectName: "avatarMonogram"
        visible: avatar.symbol === ""
        anchors.centerIn: parent
        text: AgentAvatarRules.monogram(avatar.label)
        textFormat: Text.PlainText
        font.pixelSize: Math.round(avatar.size * 0.42)
        font.weight: Font.Bold
        color: avatar.tint
    }
    // The status dot.
    Rectangle {
        objectName: "avatarStatusDot"
        width: Math.round(avatar.size * 0.27)
        height: width
        radius: width / 2
        x: avatar.size - width + 1
        y: avatar.size - height + 1
        color: avatar.isRunning ? VovevTheme.accent : VovevColor.opacity(VovevTheme.textMuted, 0.6)
        border.width: 1.5
        border.color: VovevTheme.base
    }
}
