import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// A row of segments, one per row of `model`; the segment whose value equals
// `currentValue` is selected. Picking a segment emits `picked` with its
// value; the owner stores it and the selection follows what was stored.
// The segments are the tabs of a tab list (`tabList`), or else the choices of a
// group, each a radio button.
RowLayout {
    id: picker
    property var model
    property var currentValue
    property bool tabList: false
    // The text and the value of a row (given the delegate's model object),
    // and the symbol drawn before the text ("" for none; not read out).
    property var labelFor: (row) => ""
    property var valueFor: (row) => undefined
    property var symbolFor: (row) => ""
    property color tint: VovevTheme.accent
    signal picked(var value)
    spacing: 0

    Accessible.role: tabList ? Accessible.PageTabList : Accessible.Grouping

    Repeater {
        model: picker.model
        // Each segment reads as a tab or a radio button, checked (and, a
        // tab, selected) while it is the chosen one; a click only asks for
        // its value, so the check follows `currentValue` again after it.
        // Return and Enter pick it as Space does.
        delegate: PressableButton {
            id: segment
            required property var model
            required property int index
            readonly property var value: picker.valueFor(model)
            readonly property bool selected: picker.currentValue === value
            readonly property string symbol: picker.symbolFor(model)
            objectName: "segment-" + String(value)
            text: picker.labelFor(model)
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            checkable: true
            checked: selected
            onToggled: checked = Qt.binding(() => segment.selected)
            onClicked: picker.picked(value)
            implicitWidth: label.implicitWidth + 28
            implicitHeight: label.implicitHeight + 10
            accessibleRole: picker.tabList ? Accessible.PageTab : Accessible.RadioButton
            Accessible.name: text
            Accessible.selected: picker.tabList && selected
            Accessible.onToggleAction: clicked()

            background: Rectangle {
                color: segment.selected ? VovevColor.opacity(picker.tint, 0.85)
                     : segment.hovered ? VovevTheme.hoverFill : "transparent"
                border.width: segment.visualFocus ? 2 : 1
                border.color: segment.selected || segment.visualFocus ? picker.tint : VovevTheme.hairline
            }
            contentItem: Text {
                id: label
                text: segment.symbol !== "" ? SymbolGlyphs.glyph(segment.symbol) + "  " + segment.text : segment.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: FontScale.bodyRegular
                color: segment.selected ? VovevColor.textOn(picker.tint) : VovevTheme.textPrimary
                Accessible.ignored: true
            }
        }
    }
}
