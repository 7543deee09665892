import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// One task tag on the routing page: its label over its definition, and the
// agent kinds it prefers, in order.
RowLayout {
    id: row
    required property string key
    required property string label
    required property string definition
    required property string preferredKinds

    objectName: "routing-tag-" + key
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: row.label
            textFormat: Text.PlainText
            font: FontScale.subtitle
            color: VovevTheme.textPrimary
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: row.definition
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Accessible.name: text
        }
    }
    Text {
        Layout.maximumWidth: 150
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: Text.AlignRight
        text: row.preferredKinds
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        wrapMode: Text.Wrap
        Accessible.name: text
    }
}
