import QtQuick
import Vorlix.UiKit

// A muted system symbol centred in a square chip with a hairline border.
Rectangle {
    id: tile
    property string name
    property real glyphSize: 26
    property real side: 64

    implicitWidth: side
    implicitHeight: side
    radius: 0
    color: VovevTheme.chipFill
    border.width: 1
    border.color: VovevTheme.hairline

    SymbolIcon {
        anchors.centerIn: parent
        name: tile.name
        size: tile.glyphSize
        font.weight: Font.Medium
        color: VovevTheme.iconMuted
    }
}
