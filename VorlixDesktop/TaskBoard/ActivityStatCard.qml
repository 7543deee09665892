import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// One headline figure of the Activity report: a title, the value large, a
// subtitle; the cards of a row share its width.
Rectangle {
    id: card
    property string title
    property string value
    property string subtitle

    Layout.fillWidth: true
    implicitHeight: texts.implicitHeight + 24
    color: VovevTheme.hoverFill
    border.width: 1
    border.color: VovevTheme.hairline
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value + ", " + subtitle

    ColumnLayout {
        id: texts
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4
        Text {
            text: card.title
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
        Text {
            objectName: "statValue"
            text: card.value
            textFormat: Text.PlainText
            font: FontScale.title
            color: VovevTheme.textPrimary
        }
        Text {
            objectName: "statSubtitle"
            text: card.subtitle
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }
}
