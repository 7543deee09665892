import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.Account
import Vorlix.UiKit
import Vorlix.Teams
import Vorlix.Devices

// The page's scrolling part: the search with its counts, the open create
// forms and the roster in its current state (loading, failed, explained with
// its remedy, empty, no match), then the team cards followed by the group
// cards. One lazy list: however many teams and groups the roster holds, only
// the cards in sight are made.
ListView {
    id: panel
    required property CrewControlPage page
    readonly property bool loaded: page.manager !== null && page.manager.loadState.isLoaded
    // What shows before the page has its manager.
    property loadState notStarted

    objectName: "crewRosterPanel"
    clip: true
    spacing: 6
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    model: panel.loaded ? panel.page.cards : null

    function showLead() {
        if (headerItem && contentY < originY + headerItem.height)
            positionViewAtBeginning()
    }

    header: ColumnLayout {
        // A list lays out what is above its first card upward: when a form
        // opens or closes while this part shows, the view goes back to its
        // top, so the search and the forms show from their start.
        onHeightChanged: Qt.callLater(panel.showLead)
        width: panel.width
        spacing: 8

        CrewControlsRow {
            Layout.fillWidth: true
            page: panel.page
        }
        CrewSpawnForm {
            visible: panel.page.teamForm.shown
            Layout.fillWidth: true
            page: panel.page
        }
        Item {
            visible: panel.page.groupForm.shown
            Layout.fillWidth: true
            implicitHeight: groupForm.implicitHeight + 16
            VovevCard { anchors.fill: parent }
            CrewGroupForm {
                id: groupForm
                anchors.fill: parent
                anchors.margins: 8
                page: panel.page
            }
        }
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
        // The room above the first card.
        Item { Layout.preferredHeight: 0 }
    }
    delegate: CrewCard {
        width: panel.width
        page: panel.page
    }
    footer: Item { height: 8 }
}
