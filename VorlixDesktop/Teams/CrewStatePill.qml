import QtQuick
import Vorlix.UiKit

// A member's work state as a tinted capsule; its tooltip says why.
Item {
    id: pill
    property string label
    property int tone: Tone.Muted
    property string tooltip
    readonly property color toneColor: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tone))

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: TextBounds.name(tooltip)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VovevTheme.panel
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VovevColor.opacity(pill.toneColor, 0.12)
        border.width: 1
        border.color: VovevColor.opacity(pill.toneColor, 0.35)
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: pill.label
        textFormat: Text.PlainText
        font: FontScale.micro
        color: pill.toneColor
        Accessible.ignored: true
    }
    HoverHandler { id: hover }
    LazyToolTip {
        shown: hover.hovered && pill.tooltip !== ""
        text: pill.tooltip
    }
}
