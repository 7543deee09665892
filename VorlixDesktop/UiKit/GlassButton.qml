import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// The glass kit's button: a flat square chip, prominent (accent filled) or
// quiet (light fill, hairline border), normal or compact, or a 28-point row
// control (text or icon).
Button {
    id: control

    property int kind: GlassButtonStyle.Quiet
    property bool compact: false
    property int rowControl: GlassButtonStyle.NoRowControl
    // Optional symbol shown before the title (or alone for an icon row control).
    property string iconName: ""

    readonly property int fillRole: GlassButtonStyle.fill(kind, enabled, pressed, hovered)
    readonly property int borderRole: GlassButtonStyle.border(kind, pressed)
    readonly property int foregroundRole: GlassButtonStyle.foreground(kind, enabled)

    readonly property color fillColor: {
        switch (fillRole) {
        case GlassButtonStyle.AccentFill: return VovevTheme.accent
        case GlassButtonStyle.AccentTintFill: return VovevColor.opacity(VovevTheme.accent, 0.22)
        case GlassButtonStyle.PressedFill: return VovevTheme.pressedFill
        default: return VovevTheme.hoverFill
        }
    }
    readonly property color borderColor: {
        switch (borderRole) {
        case GlassButtonStyle.AccentBorder: return VovevColor.opacity(VovevTheme.accent, 0.45)
        case GlassButtonStyle.HairlineBorder: return VovevTheme.hairline
        default: return "transparent"
        }
    }
    readonly property color foregroundColor: {
        switch (foregroundRole) {
        case GlassButtonStyle.MutedForeground: return VovevTheme.textMuted
        case GlassButtonStyle.BaseForeground: return VovevTheme.base
        default: return VovevTheme.textPrimary
        }
    }

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font: compact && rowControl === GlassButtonStyle.NoRowControl ? FontScale.compactButton : FontScale.captionSemibold

    readonly property bool plain: rowControl === GlassButtonStyle.NoRowControl
    leftPadding: rowControl === GlassButtonStyle.IconRowControl ? 0 : (plain && compact ? 6 : 12)
    rightPadding: leftPadding
    topPadding: plain ? (compact ? 3 : 6) : 0
    bottomPadding: topPadding
    implicitWidth: rowControl === GlassButtonStyle.IconRowControl ? 28 : contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: plain ? contentItem.implicitHeight + topPadding + bottomPadding : 28

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    // Return and Enter press a focused button as Space does, unless the place
    // that uses the button gives them a meaning of its own (onReturnPressed).
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (enabled)
            clicked()
    }

    contentItem: Row {
        spacing: 5
        Text {
            id: glyph
            visible: control.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: control.rowControl === GlassButtonStyle.IconRowControl ? 28 : implicitWidth
            text: SymbolGlyphs.glyph(control.iconName)
            textFormat: Text.PlainText
            // Alone in its square, the symbol is drawn larger and heavier: a
            // pictograph's thin strokes read on the fill.
            font.pixelSize: control.rowControl === GlassButtonStyle.IconRowControl ? 15 : control.font.pixelSize + 1
            font.weight: control.rowControl === GlassButtonStyle.IconRowControl ? Font.Bold : control.font.weight
            color: control.foregroundColor
            horizontalAlignment: Text.AlignHCenter
            Accessible.ignored: true
        }
        Text {
            id: label
            visible: control.text !== "" && control.rowControl !== GlassButtonStyle.IconRowControl
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            // Follows its colour at once: an animated label was at times left
            // on the colour of the look before (a dark title on the dark fill).
            color: control.foregroundColor
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        objectName: "glassButtonFill"
        radius: 0
        color: control.fillColor
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
        Rectangle {
            objectName: "glassButtonBorder"
            anchors.fill: parent
            color: "transparent"
            radius: 0
            border.width: 1
            border.color: control.borderColor
            Behavior on border.color { ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
        }
        // Keyboard focus: a ring inside the edge, in a colour that reads on the fill.
        Rectangle {
            objectName: "glassButtonFocusRing"
            anchors.fill: parent
            visible: control.visualFocus
            color: "transparent"
            border.width: 2
            border.color: control.fillRole === GlassButtonStyle.AccentFill ? VovevTheme.textPrimary : VovevTheme.accent
        }
    }
}
