import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// A plain field of the Agent Team page on the card surface; its placeholder
// names it for assistive technologies.
TextField {
    id: field
    property font textFont: FontScale.body
    placeholderTextColor: VovevTheme.textMuted
    font: textFont
    color: VovevTheme.textPrimary
    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
    selectedTextColor: VovevTheme.textPrimary
    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    Accessible.name: placeholderText
    background: Item {
        VovevCard { anchors.fill: parent }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: field.activeFocus ? 1.5 : 0
            border.color: VovevColor.opacity(VovevTheme.accent, 0.45)
        }
    }
}
