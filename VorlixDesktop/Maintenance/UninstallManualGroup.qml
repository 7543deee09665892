import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// Privacy grants the tool cannot revoke, by name. This system has no
// settings page to link to, so the group lists names only, and is shown only
// when the tool reports any.
ColumnLayout {
    id: group
    required property var titles

    visible: titles.length > 0
    spacing: 4
    Text {
        text: qsTr("macos.uninstall_section.manual_tcc")
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font: FontScale.subtitle
        color: VovevTheme.reconnecting
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("macos.uninstall_section.vorlix_cannot_remove_these_macos_privacy_grants_the")
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.textMuted
    }
    Repeater {
        model: group.titles
        Text {
            required property string modelData
            text: modelData
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.body
            color: VovevTheme.textPrimary
        }
    }
}
