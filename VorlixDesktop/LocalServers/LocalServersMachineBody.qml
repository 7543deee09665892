import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LocalServers

// The chosen computer's ports: its own loading, empty and failure states, or
// its shared (pinned) ports and then the ones its daemon discovered.
ColumnLayout {
    id: body
    required property LocalServersPage page


    spacing: 14

    RowLayout {
        visible: body.page.selectedState.isBusy
        spacing: 8
        ProgressSpinner {
            implicitWidth: 14
            implicitHeight: 14
            running: parent.visible
        }
        Text {
            text: qsTr("macos.local_servers.loading")
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Text {
        objectName: "local-servers-machine-empty"
        visible: body.page.selectedState.isEmpty
        text: qsTr("macos.local_servers.empty_title")
        textFormat: Text.PlainText
        font: FontScale.footnote
        color: VovevTheme.textMuted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        objectName: "local-servers-machine-error-" + body.page.selectedDaemonId
        visible: body.page.selectedState.isFailed
        Layout.fillWidth: true
        spacing: 8
        Accessible.role: Accessible.Grouping
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle"
            size: 12
            color: VovevTheme.statusErr
        }
        Text {
            Layout.fillWidth: true
            text: body.page.selectedState.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FontScale.footnote
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    LocalServersSection {
        Layout.fillWidth: true
        page: body.page
        kind: LocalServersPage.Pinned
        ports: body.page.pinnedPorts
        title: qsTr("macos.local_servers.section_shared")
    }
    LocalServersSection {
        Layout.fillWidth: true
        page: body.page
        kind: LocalServersPage.Discovered
        ports: body.page.discoveredPorts
        title: body.page.selectedIsLocal ? qsTr("macos.local_servers.section_discovered")
                                         : qsTr("macos.local_servers.section_discovered_remote")
    }
}
