import QtQuick
import Vorlix.UiKit

// A small capsule label of the board (the proof-session chip, a card's
// roll-up, priority and team), shown verbatim on one line. `chipScale` shrinks
// its font and side padding when a card's footer is tight.
Rectangle {
    id: chip
    property string text
    property real chipScale: 1.0

    implicitWidth: label.implicitWidth + 12 * chipScale
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: VovevTheme.chipFill
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        objectName: "chipLabel"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 12 * chip.chipScale)
        text: chip.text
        textFormat: Text.PlainText
        font.pixelSize: Math.max(1, Math.round(9 * chip.chipScale))
        font.bold: true
        color: VovevTheme.textPrimary
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
