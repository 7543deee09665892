import QtQuick
import Vorlix.UiKit

// A small neutral capsule holding one line of text (a model, a tag, a kind).
Rectangle {
    id: chip
    property string text
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: VovevTheme.chipFill
    Accessible.role: Accessible.StaticText
    Accessible.name: TextBounds.name(text)
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font: FontScale.micro
        color: VovevTheme.textPrimary
        Accessible.ignored: true
    }
}
