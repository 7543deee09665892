import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// A key of the composer's key strip: a symbol on a small rounded chip that
// tints with the accent while pressed.
AbstractButton {
    id: button

    required property string symbol
    required property color foreground
    property string helpText: ""

    implicitWidth: 30
    implicitHeight: 24
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.onPressAction: if (enabled) clicked()
    scale: pressed ? 0.92 : 1.0
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }

    ToolTip.visible: hovered && helpText.length > 0
    ToolTip.text: helpText
    ToolTip.delay: 600

    background: Rectangle {
        radius: 6
        color: button.pressed ? VovevColor.opacity(VovevTheme.accent, 0.22) : VovevTheme.hoverFill
        border.width: 1
        border.color: button.pressed ? VovevColor.opacity(VovevTheme.accent, 0.45) : VovevTheme.hairline
    }
    contentItem: SymbolIcon {
        name: button.symbol
        size: FontScale.body.pixelSize > 0 ? FontScale.body.pixelSize : 13
        color: button.foreground
    }
}
