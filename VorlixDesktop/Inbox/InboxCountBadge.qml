import QtQuick
import Vorlix.UiKit

// A count on a capsule (the accent, or the colour given), in the colour that reads on it.
Rectangle {
    id: badge
    property int count: 0
    property color fill: VovevTheme.accent
    property int horizontalInset: 5
    property int verticalInset: 1

    implicitWidth: Math.max(label.implicitWidth + 2 * horizontalInset, implicitHeight)
    implicitHeight: label.implicitHeight + 2 * verticalInset
    radius: height / 2
    color: fill
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        text: String(badge.count)
        textFormat: Text.PlainText
        font: FontScale.micro
        color: VovevColor.textOn(badge.fill)
        Accessible.ignored: true
    }
}
