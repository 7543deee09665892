import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// One choice of the wallpaper gallery: a small picture (or a symbol) over
// its caption; the selected one carries a strong border and a check badge.
PressableButton {
    id: tile
    property url image
    property bool isSelected: false
    property string label
    property string systemImage
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: column.implicitWidth + 8
    implicitHeight: column.implicitHeight + 8
    // Checked while chosen, as assistive technologies read it; a press asks
    // the owner, and the state follows what the owner then chooses.
    checkable: true
    checked: isSelected
    onToggled: checked = Qt.binding(() => tile.isSelected)
    accessibleRole: Accessible.RadioButton
    Accessible.name: label

    background: Rectangle {
        color: tile.hovered ? VovevTheme.hoverFill : "transparent"
        FocusRing { shown: tile.visualFocus }
    }
    contentItem: Item {}

    Column {
        id: column
        x: 4
        y: 4
        spacing: 6
        Rectangle {
            id: frame
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 38
            radius: 8
            color: VovevTheme.panelLight
            clip: true
            Image {
                anchors.fill: parent
                anchors.margins: 1
                visible: tile.image.toString() !== ""
                source: tile.image
                sourceSize: Qt.size(112, 76)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true
            }
            SymbolIcon {
                anchors.centerIn: parent
                visible: tile.image.toString() === "" && tile.systemImage !== ""
                name: tile.systemImage
                size: 16
                color: VovevTheme.textMuted
            }
            Rectangle {
                anchors.fill: parent
                radius: frame.radius
                color: "transparent"
                border.width: tile.isSelected ? 2.5 : 1.0
                border.color: tile.isSelected ? VovevColor.opacity(VovevTheme.textPrimary, 0.85) : VovevTheme.hairline
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.label
            textFormat: Text.PlainText
            Accessible.ignored: true
            elide: Text.ElideRight
            font: FontScale.footnote
            color: tile.isSelected ? VovevTheme.textPrimary : VovevTheme.textMuted
        }
    }
    Rectangle {
        objectName: "checkBadge"
        visible: tile.isSelected
        width: 16
        height: 16
        radius: 8
        x: 4 + (column.width / 2) + 20 - 8
        y: 4 + 19 - 12 - 8
        color: VovevTheme.accent
        border.width: 1
        border.color: "white"
        Text {
            anchors.centerIn: parent
            text: SymbolGlyphs.glyph("checkmark")
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.bold: true
            // White or dark, whichever reads on the accent (a light accent
            // in the dark look).
            color: VovevColor.textOn(VovevTheme.accent)
            Accessible.ignored: true
        }
    }
    PlainToolTip { visible: tile.hovered; text: tile.label }
}
