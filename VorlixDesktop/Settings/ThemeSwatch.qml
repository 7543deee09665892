import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// One accent theme's swatch: a filled circle in the theme's accent over its
// name; the selected one carries a strong ring and a check mark. Return,
// Enter and Space choose it.
PressableButton {
    id: swatch
    property color accent
    property bool isSelected: false
    property string label
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: column.implicitWidth + 8
    implicitHeight: column.implicitHeight + 8
    // Checked while chosen, as assistive technologies read it; a press asks
    // the owner, and the state follows what the owner then chooses.
    checkable: true
    checked: isSelected
    onToggled: checked = Qt.binding(() => swatch.isSelected)
    accessibleRole: Accessible.RadioButton
    Accessible.name: label

    background: Rectangle {
        color: swatch.hovered ? VovevTheme.hoverFill : "transparent"
        FocusRing { shown: swatch.visualFocus }
    }
    contentItem: Item {}

    Column {
        id: column
        x: 4
        y: 4
        spacing: 6
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 34
            height: 34
            radius: 17
            color: swatch.accent
            border.width: swatch.isSelected ? 2.5 : 1.0
            border.color: swatch.isSelected ? VovevColor.opacity(VovevTheme.textPrimary, 0.85) : VovevTheme.hairline
            Text {
                anchors.centerIn: parent
                visible: swatch.isSelected
                text: SymbolGlyphs.glyph("checkmark")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Black
                color: "white"
                Accessible.ignored: true
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: swatch.label
            textFormat: Text.PlainText
            Accessible.ignored: true
            font: FontScale.footnote
            color: swatch.isSelected ? VovevTheme.textPrimary : VovevTheme.textMuted
        }
    }
    PlainToolTip { visible: swatch.hovered; text: swatch.label }
}
