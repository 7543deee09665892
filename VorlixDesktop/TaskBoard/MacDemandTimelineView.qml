import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.TaskBoard

// A task's timeline as a rail: per line an icon on the rail and a connector
// down to the next, the kind, who and how long ago, a headline and a detail.
// Every text is the relay's, shown as it stands. However many lines the task
// has, the rail is at most `maximumHeight` high and the rest scroll within it.
BoundedListView {
    id: rail
    objectName: "demandTimeline"
    required property TaskTimelineModel lines

    maximumHeight: 420
    model: rail.lines
    delegate: Item {
        id: line
        required property int index
        required property string kindLabel
        required property int tint
        required property string symbol
        required property string who
        required property string headline
        required property string detail
        required property string age
        required property bool isLast
        readonly property color tintColor: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tint))

        objectName: "timelineLine-" + index
        width: rail.width
        implicitHeight: texts.implicitHeight + (isLast ? 0 : 12)
        height: implicitHeight

        Item {
            id: railColumn
            width: 20
            height: parent.height
            Rectangle {
                id: icon
                width: 20
                height: 20
                radius: 10
                color: VovevColor.opacity(line.tintColor, 0.16)
                border.width: 1
                border.color: VovevColor.opacity(line.tintColor, 0.5)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: line.symbol
                    size: 10
                    font.bold: true
                    color: line.tintColor
                }
            }
            Rectangle {
                objectName: "timelineConnector"
                visible: !line.isLast
                anchors.top: icon.bottom
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: icon.horizontalCenter
                width: 1.5
                color: VovevTheme.hairline
            }
        }

        ColumnLayout {
            id: texts
            x: railColumn.width + 10
            width: parent.width - x
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "timelineKind"
                    text: line.kindLabel
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.micro
                    color: line.tintColor
                }
                Text {
                    objectName: "timelineWho"
                    visible: line.who !== ""
                    text: OutsideName.shown(line.who)
                    textFormat: Text.PlainText
                    Accessible.name: text
                    elide: Text.ElideRight
                    Layout.maximumWidth: texts.width / 2
                    font: FontScale.micro
                    color: VovevTheme.textMuted
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                Text {
                    objectName: "timelineAge"
                    visible: line.age !== ""
                    text: line.age
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.micro
                    color: VovevTheme.textMuted
                }
            }
            SelectableText {
                objectName: "timelineHeadline"
                visible: line.headline !== ""
                Layout.fillWidth: true
                whole: line.headline
                font: FontScale.footnote
                color: VovevTheme.textPrimary
            }
            SelectableText {
                objectName: "timelineDetail"
                visible: line.detail !== ""
                Layout.fillWidth: true
                whole: line.detail
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
        }
    }
}
