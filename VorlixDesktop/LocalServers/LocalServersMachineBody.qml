import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LocalServers

// The chosen computer's ports: the shared load rows (loading, empty, or its
// failure with a retry), or its shared (pinned) ports and then the ones its
// daemon discovered.
ColumnLayout {
    id: body
    required property LocalServersPage page


    spacing: 14

    LoadStateView {
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        load: body.page.selectedState
        loadingText: qsTr("macos.local_servers.loading")
        emptyName: "local-servers-machine-empty"
        emptyIcon: "server.rack"
        emptyTitle: qsTr("macos.local_servers.empty_title")
        failedName: "local-servers-machine-error-" + body.page.selectedDaemonId
        failedTitle: qsTr("local_servers.machine_failed_title")
        retry: () => body.page.refresh()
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
