import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// The kit's pop-up picker, drawn in the page's own colours, so its text
// reads on the light and the dark look and over a wallpaper.
ComboBox {
    id: box
    implicitHeight: 28
    font: FontScale.bodyRegular

    background: Rectangle {
        color: box.pressed ? VovevTheme.pressedFill : box.hovered ? VovevTheme.hoverFill : VovevTheme.chipFill
        border.width: box.visualFocus ? 2 : 1
        border.color: box.visualFocus ? VovevTheme.accent : VovevTheme.hairline
    }
    contentItem: Text {
        leftPadding: 10
        rightPadding: box.indicator.width + 6
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: VovevTheme.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    indicator: Text {
        x: box.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2304"
        font.pixelSize: 12
        color: VovevTheme.textMuted
        Accessible.ignored: true
    }
    // In the open list, the entry the keys are on reads as selected and the
    // box's current choice as checked, as a screen reader follows them.
    delegate: ItemDelegate {
        id: entry
        required property int index
        required property var model
        readonly property bool current: box.currentIndex === index
        width: box.width
        highlighted: box.highlightedIndex === index
        checkable: true
        checked: current
        onToggled: checked = Qt.binding(() => entry.current)
        Accessible.selectable: true
        Accessible.selected: highlighted
        contentItem: Text {
            text: model[box.textRole]
            textFormat: Text.PlainText
            font: box.font
            color: VovevTheme.textPrimary
            elide: Text.ElideRight
        }
        background: Rectangle { color: highlighted ? VovevTheme.hoverFill : VovevTheme.base }
        Accessible.name: model[box.textRole]
    }
    popup.background: Rectangle { color: VovevTheme.base; border.width: 1; border.color: VovevTheme.hairline }
}
