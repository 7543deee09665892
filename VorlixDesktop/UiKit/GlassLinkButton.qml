import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// A button drawn as an inline link: accent text, underlined while hovered,
// ringed while it has keyboard focus.
Button {
    id: control
    hoverEnabled: true
    padding: 0
    font: FontScale.body
    // The link's colour while enabled.
    property color tint: VovevTheme.accent
    readonly property color textColor: enabled ? tint : VovevTheme.textMuted
    readonly property bool underlined: hovered && enabled
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize
        font.weight: control.font.weight
        font.underline: control.underlined
        color: control.textColor
    }
    background: Item { FocusRing { shown: control.visualFocus } }
}
