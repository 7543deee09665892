import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// A field of the add bar: plain, inset 10 by 7 points, on a faint fill with a
// hairline edge. Return adds nothing: only the Add button does.
TextField {
    id: field
    property string label: ""

    placeholderText: label
    placeholderTextColor: VovevTheme.textMuted
    color: enabled ? VovevTheme.textPrimary : VovevTheme.textMuted
    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
    selectedTextColor: VovevTheme.textPrimary
    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    opacity: enabled ? 1 : 0.6
    Accessible.name: label
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    background: Rectangle {
        radius: 0
        // A wash of the page's own base: lighter under the light look's
        // dark words, darker under the dark look's light ones, so its
        // placeholder reads as on the page.
        color: VovevColor.opacity(VovevTheme.base, 0.55)
        border.width: 1
        border.color: field.activeFocus ? VovevColor.opacity(VovevTheme.accent, 0.45) : VovevTheme.hairline
    }
}
