import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// One weekly count of the Activity report: a symbol, the label, the value.
RowLayout {
    id: row
    property string icon
    property string label
    property string value

    Layout.fillWidth: true
    Layout.preferredHeight: 32
    spacing: 10
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    SymbolIcon {
        Layout.preferredWidth: 16
        name: row.icon
        font: FontScale.menuRow
        color: VovevTheme.textMuted
    }
    Text {
        text: row.label
        textFormat: Text.PlainText
        font: FontScale.body
        color: VovevTheme.textPrimary
    }
    Item { Layout.fillWidth: true }
    Text {
        objectName: "countValue"
        text: row.value
        textFormat: Text.PlainText
        font: FontScale.body
        color: VovevTheme.textMuted
    }
}
