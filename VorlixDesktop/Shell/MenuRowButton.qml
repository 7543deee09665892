import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Shell

// A status panel row as a button: hover and press fills, slightly scaled
// while pressed; the kit's focus ring under the keyboard, where Return and
// Enter press it as Space does.
PressableButton {
    id: button
    property string symbol
    property string title
    property string subtitle
    property color tint: VovevTheme.iconMuted
    // A short text at the row's end (empty: none).
    property string trailingText
    property color trailingColor: VovevTheme.textMuted

    implicitWidth: rowItem.implicitWidth
    implicitHeight: rowItem.implicitHeight
    hoverEnabled: true
    scale: pressed ? 0.98 : 1
    Behavior on scale { NumberAnimation { duration: VovevTheme.motionDuration } }
    Accessible.name: title
    Accessible.description: [subtitle, trailingText].filter(part => part !== "").join(", ")
    background: Rectangle {
        radius: 0
        color: button.pressed ? VovevTheme.pressedFill : button.hovered ? VovevTheme.hoverFill : "transparent"
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration } }
        FocusRing { shown: button.visualFocus }
    }
    contentItem: MenuPopoverRow {
        id: rowItem
        textsAccessible: false
        icon: button.symbol
        title: button.title
        subtitle: button.subtitle
        tint: button.tint
        opacity: button.enabled ? 1 : 0.5
        Text {
            visible: button.trailingText !== ""
            text: button.trailingText
            textFormat: Text.PlainText
            Accessible.ignored: true
            font: FontScale.caption
            color: button.trailingColor
        }
    }
}
