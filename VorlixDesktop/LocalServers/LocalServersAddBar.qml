import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LocalServers

// Puts a port of this computer on its allowlist: port and label fields and
// the Add button, usable only while this computer is chosen; the fields empty
// once the attempt is over, whatever came of it.
ColumnLayout {
    id: bar
    required property LocalServersPage page
    readonly property bool usable: page.thisComputerSelected


    spacing: 6

    Connections {
        target: bar.page
        function onAddFinished() {
            portField.text = ""
            labelField.text = ""
        }
    }

    RowLayout {
        spacing: 10
        LocalServersField {
            id: portField
            objectName: "local-servers-add-port"
            Layout.preferredWidth: 90
            label: qsTr("macos.local_servers.port_placeholder")
            font: FontScale.mono
            enabled: bar.usable
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        LocalServersField {
            id: labelField
            objectName: "local-servers-add-label"
            Layout.preferredWidth: 220
            label: qsTr("macos.local_servers.label_placeholder")
            font: FontScale.body
            enabled: bar.usable
        }
        GlassButton {
            objectName: "local-servers-add-button"
            kind: GlassButtonStyle.Prominent
            text: qsTr("macos.local_servers.add")
            font: FontScale.captionSemibold
            enabled: bar.usable && bar.page.canAdd(portField.text)
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onClicked: bar.page.submitAdd(portField.text, labelField.text)
        }
        Item { Layout.fillWidth: true }
    }
    Text {
        objectName: "local-servers-add-hint"
        Layout.fillWidth: true
        text: bar.usable ? qsTr("macos.local_servers.add_this_mac_hint") : qsTr("macos.local_servers.add_remote_hint")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.textMuted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: AccessibleIdentifiers.describe(objectName)
    }
}
