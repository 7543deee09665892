import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.Account
import Vorlix.UiKit
import Vorlix.Teams
import Vorlix.Devices

// The roster in its current state: loading, failed (explained, with its
// remedy), empty, no match, or the team cards followed by the group cards.
ColumnLayout {
    id: panel
    required property CrewControlPage page
    readonly property bool loaded: page.manager !== null && page.manager.loadState.isLoaded
    // What shows before the page has its manager.
    property loadState notStarted

    objectName: "crewRosterPanel"
    spacing: 12

    CrossDeviceApprovalHint {
        visible: panel.page.manager !== null && panel.page.manager.crossDeviceNeedsApproval
        Layout.fillWidth: true
    }
    LoadStateView {
        Layout.fillWidth: true
        load: panel.page.manager ? panel.page.manager.loadState : panel.notStarted
        loadingName: "crewRosterLoading"
        loadingText: qsTr("macos.crew_control_view.loading_roster")
        emptyName: "crewEmpty"
        emptyIcon: "person.3"
        emptyTitle: qsTr("No agents yet")
        failedName: "crewLoadFailed"
        failedTitle: qsTr("crew.load_failed.title")
        // An unrecognised error's raw text is not shown.
        unexplainedMessage: qsTr("crew.load_failed.message")
        retry: function() { if (panel.page.manager) panel.page.manager.refresh() }
    }
    SurfaceEmptyState {
        objectName: "crewNoMatch"
        visible: panel.loaded && panel.page.listedCount === 0 && panel.page.searchText !== ""
        Layout.fillWidth: true
        icon: "magnifyingglass"
        title: qsTr("crew.no_match.title")
        message: qsTr("crew.no_match.message")
    }
    // Loaded, but nothing to list: only panes of no team (they are the Live Terminal's).
    SurfaceEmptyState {
        objectName: "crewNoneListed"
        visible: panel.loaded && panel.page.listedCount === 0 && panel.page.searchText === ""
        Layout.fillWidth: true
        icon: "person.3"
        title: qsTr("crew.none_listed.title")
        message: qsTr("crew.none_listed.message")
    }
    ColumnLayout {
        objectName: "crewCards"
        visible: panel.loaded
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: panel.page.teams
            delegate: CrewCard { page: panel.page }
        }
        Repeater {
            model: panel.page.groups
            delegate: CrewCard { page: panel.page }
        }
    }
}
