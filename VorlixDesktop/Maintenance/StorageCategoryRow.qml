import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One category of the breakdown: its size (and what a clean-up would
// reclaim) over a bar of its share of the total.
ColumnLayout {
    id: row
    required property string key
    required property string label
    required property string symbol
    required property string sizeText
    required property string reclaimableText
    required property real fraction
    required property bool muted

    objectName: "storage-category-" + key
    Layout.fillWidth: true
    spacing: 4
    Accessible.role: Accessible.ListItem
    Accessible.name: label + ", " + sizeText + (reclaimableText !== "" ? ", " + reclaimableText : "")
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SymbolIcon {
            Layout.preferredWidth: 14
            Layout.alignment: Qt.AlignTop
            name: row.symbol
            size: 11
            color: VovevTheme.textMuted
        }
        Text {
            Layout.alignment: Qt.AlignTop
            text: row.label
            textFormat: Text.PlainText
            font: FontScale.body
            color: VovevTheme.textPrimary
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
        ColumnLayout {
            spacing: 1
            Text {
                Layout.alignment: Qt.AlignRight
                text: row.sizeText
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textPrimary
                Accessible.ignored: true
            }
            Text {
                Layout.alignment: Qt.AlignRight
                visible: row.reclaimableText !== ""
                text: row.reclaimableText
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.statusWarn
                Accessible.ignored: true
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 4
        radius: 2
        color: VovevTheme.hairline
        Rectangle {
            width: parent.width * row.fraction
            height: parent.height
            radius: 2
            color: row.muted ? VovevColor.opacity(VovevTheme.textMuted, 0.6) : VovevTheme.accent
        }
    }
}
