import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// A row of segments, one per row of `model`; the segment whose value equals
// `currentValue` is selected. Picking a segment emits `picked` with its
// value; the owner stores it and the selection follows what was stored.
RowLayout {
    id: picker
    property var model
    property var currentValue
    // The text and the value of a row (given the delegate's model object).
    property var labelFor: (row) => ""
    property var valueFor: (row) => undefined
    property color tint: VovevTheme.accent
    signal picked(var value)
    spacing: 0

    Accessible.role: Accessible.PageTabList

    Repeater {
        model: picker.model
        delegate: Rectangle {
            id: segment
            required property var model
            required property int index
            readonly property var value: picker.valueFor(model)
            readonly property bool selected: picker.currentValue === value
            readonly property string text: picker.labelFor(model)
            objectName: "segment-" + String(value)
            implicitWidth: label.implicitWidth + 28
            implicitHeight: label.implicitHeight + 10
            activeFocusOnTab: true
            color: selected ? VovevColor.opacity(picker.tint, 0.85)
                 : hover.hovered ? VovevTheme.hoverFill : "transparent"
            border.width: activeFocus ? 2 : 1
            border.color: selected || activeFocus ? picker.tint : VovevTheme.hairline

            Accessible.role: Accessible.PageTab
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: selected
            Accessible.selectable: true
            Accessible.selected: selected
            Accessible.focusable: true
            Accessible.onPressAction: picker.picked(value)
            Keys.onSpacePressed: picker.picked(value)
            Keys.onReturnPressed: picker.picked(value)

            HoverHandler { id: hover }
            TapHandler { onTapped: picker.picked(segment.value) }
            Text {
                id: label
                anchors.centerIn: parent
                text: segment.text
                textFormat: Text.PlainText
                font: FontScale.bodyRegular
                color: segment.selected ? "white" : VovevTheme.textPrimary
                Accessible.ignored: true
            }
        }
    }
}
