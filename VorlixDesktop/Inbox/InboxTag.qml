import QtQuick
import Vorlix.UiKit

// A small capsule label: the text in the micro font and the given colour, on
// a capsule of that colour at 15 %.
Rectangle {
    id: tag
    property string text
    property color tint: VovevTheme.textMuted

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: VovevColor.opacity(tint, 0.15)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: tag.text
        textFormat: Text.PlainText
        font: FontScale.micro
        color: tag.tint
        Accessible.ignored: true
    }
}
