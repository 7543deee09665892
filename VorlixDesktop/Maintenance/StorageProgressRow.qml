import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance

// One category of a running scan: dimmed with "—" until the tool reaches it,
// "scanning" with a spinner while it measures it, then its size and a check.
RowLayout {
    id: row
    required property string key
    required property string label
    required property string symbol
    required property string sizeText
    required property int progress

    readonly property bool done: progress === StorageRowListModel.Done
    readonly property bool current: progress === StorageRowListModel.Current

    objectName: "storage-progress-" + key
    Layout.fillWidth: true
    Layout.minimumHeight: 18
    spacing: 8
    opacity: done || current ? 1.0 : 0.6
    Accessible.role: Accessible.ListItem
    Accessible.name: label + ", " + (done ? sizeText : current
        ? qsTr("macos.storage_settings_view.scanning") : sizeText)
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    SymbolIcon {
        Layout.preferredWidth: 14
        name: row.symbol
        size: 11
        color: row.done ? VovevTheme.textMuted : VovevColor.opacity(VovevTheme.textMuted, 0.5)
    }
    Text {
        text: row.label
        textFormat: Text.PlainText
        font: FontScale.body
        color: row.done ? VovevTheme.textPrimary : VovevTheme.textMuted
        Accessible.ignored: true
    }
    Item { Layout.fillWidth: true }
    Text {
        visible: row.done || !row.current
        text: row.sizeText
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        Accessible.ignored: true
    }
    SymbolIcon {
        visible: row.done
        name: "checkmark"
        size: 9
        color: VovevTheme.statusOk
    }
    Text {
        visible: row.current
        text: qsTr("macos.storage_settings_view.scanning")
        textFormat: Text.PlainText
        font: FontScale.metric
        color: VovevTheme.accent
        Accessible.ignored: true
    }
    ProgressSpinner {
        visible: row.current
        running: row.current
        implicitWidth: 12
        implicitHeight: 12
    }
}
