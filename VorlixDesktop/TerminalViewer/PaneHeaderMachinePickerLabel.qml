import QtQuick
import Vorlix.UiKit

// The label of the pane header's machine switcher: a pill with the machine's
// symbol, its name (cut at the tail) and an up-down chevron, or, `compact`,
// the symbol alone. Both forms' widths are published for the header's row.
Item {
    id: label
    objectName: "paneHeaderMachinePickerLabel"

    property string machineName
    // A symbol name: "terminal.fill" or "server.rack".
    property string icon
    property real minimumWidth: 120
    property bool compact: false

    // The pill's content is held between the minimum and 190 points, then
    // padded 8 points on either side.
    readonly property real pillWidth: Math.min(190, Math.max(minimumWidth, iconGlyph.implicitWidth + 6 + nameText.implicitWidth
                                                                          + 6 + chevron.implicitWidth)) + 16
    readonly property real iconWidth: 28

    implicitWidth: compact ? iconWidth : pillWidth
    implicitHeight: 24
    VovevTheme.foreground: VovevTheme.controlChipText

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VovevTheme.controlChipFill
        border.width: 1
        border.color: VovevTheme.controlChipBorder
    }
    Item {
        objectName: "machinePickerPill"
        x: 8
        width: Math.max(0, label.width - 16)
        height: parent.height
        visible: !label.compact
        SymbolIcon {
            id: iconGlyph
            anchors.verticalCenter: parent.verticalCenter
            name: label.icon
            size: 12
            font.weight: Font.DemiBold
        }
        Text {
            id: nameText
            objectName: "machinePickerName"
            x: iconGlyph.implicitWidth + 6
            width: Math.max(0, parent.width - x - 6 - chevron.implicitWidth)
            anchors.verticalCenter: parent.verticalCenter
            text: OutsideName.shown(label.machineName)
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.foreground
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SymbolIcon {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up.chevron.down"
            size: 9
            font.weight: Font.DemiBold
        }
    }
    SymbolIcon {
        objectName: "machinePickerIcon"
        anchors.centerIn: parent
        visible: label.compact
        name: label.icon
        size: 12
        font.weight: Font.DemiBold
    }
}
