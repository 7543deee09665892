import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The sidebar with nothing to list: no pane matches the search, or there are
// no panes yet, with the offer to create an agent team.
SidebarStateFrame {
    id: empty
    required property bool isSearching
    property bool offersCreateAgentTeam: true
    signal createAgentTeamRequested()

    objectName: "sidebarEmptyState"
    title: qsTr(isSearching ? "terminal_viewer.sidebar.no_matching_panes"
                                                                     : "terminal_viewer.sidebar.no_sessions_yet")
    message: qsTr(isSearching ? "terminal_viewer.sidebar.try_another_name"
                                                                       : "terminal_viewer.sidebar.create_first_team")

    SymbolIcon {
        objectName: "sidebarEmptyIcon"
        anchors.centerIn: parent
        name: empty.isSearching ? "magnifyingglass" : "person.2.slash"
        size: 20
        font.weight: Font.Medium
        color: empty.hasWallpaper ? VovevTheme.sidebarChromeMutedTextOnWallpaper : VovevTheme.iconMuted
    }

    extra: GlassButton {
        objectName: "sidebarCreateAgentTeam"
        visible: !empty.isSearching && empty.offersCreateAgentTeam
        kind: GlassButtonStyle.Prominent
        text: qsTr("macos.terminal_viewer_window.create_an_agent_team")
        iconName: ""
        onClicked: empty.createAgentTeamRequested()
    }
}
