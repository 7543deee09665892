import QtQuick
import Vorlix.UiKit

// How much of the agent's context window is in use: a short track with its
// fill and the figure beside it ("n/a" when unknown).
Row {
    id: bar
    property bool available: false
    property int tone: Tone.Muted
    readonly property color toneColor: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tone))
    property string figure
    property real fill: 0
    property string tooltip
    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: figure
    Accessible.description: tooltip

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: VovevTheme.hairline
        }
        Rectangle {
            visible: bar.available
            width: bar.fill
            height: 4
            radius: 2
            color: VovevColor.opacity(bar.toneColor, 0.85)
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        horizontalAlignment: Text.AlignRight
        text: bar.figure
        textFormat: Text.PlainText
        font: FontScale.metric
        color: bar.available ? bar.toneColor : VovevTheme.textMuted
        Accessible.ignored: true
    }
    HoverHandler { id: hover }
    PlainToolTip {
        visible: hover.hovered
        text: bar.tooltip
    }
}
