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
    readonly property string state: page.manager ? page.manager.loadState.kind : "idle"
    // Worded again when the language changes.
    readonly property actionableFailure failure: (ActionableFailureResolver.wording, page.manager
        ? ActionableFailureResolver.resolve(page.manager.loadState.failure, true)
        : ActionableFailureResolver.resolveText("", false))


    objectName: "crewRosterPanel"
    spacing: 12

    CrossDeviceApprovalHint {
        visible: panel.page.manager !== null && panel.page.manager.crossDeviceNeedsApproval
        Layout.fillWidth: true
    }
    RowLayout {
        objectName: "crewRosterLoading"
        visible: panel.state === "idle" || panel.state === "loading"
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        spacing: 8
        Item { Layout.fillWidth: true }
        ProgressSpinner { running: parent.visible; implicitWidth: 16; implicitHeight: 16 }
        Text {
            text: qsTr("macos.crew_control_view.loading_roster")
            textFormat: Text.PlainText
            font: FontScale.body
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
    }
    SurfaceEmptyState {
        objectName: "crewNoMatch"
        visible: panel.state === "loaded" && panel.page.listedCount === 0 && panel.page.searchText !== ""
        Layout.fillWidth: true
        icon: "magnifyingglass"
        title: qsTr("crew.no_match.title")
        message: qsTr("crew.no_match.message")
    }
    SurfaceEmptyState {
        objectName: "crewEmpty"
        visible: panel.state === "empty"
        Layout.fillWidth: true
        icon: "person.3"
        title: qsTr("No agents yet")
    }
    // Loaded, but nothing to list: only panes of no team (they are the Live Terminal's).
    SurfaceEmptyState {
        objectName: "crewNoneListed"
        visible: panel.state === "loaded" && panel.page.listedCount === 0 && panel.page.searchText === ""
        Layout.fillWidth: true
        icon: "person.3"
        title: qsTr("crew.none_listed.title")
        message: qsTr("crew.none_listed.message")
    }
    SurfaceEmptyState {
        objectName: "crewLoadFailed"
        visible: panel.state === "failed"
        Layout.fillWidth: true
        icon: "exclamationmark.triangle"
        title: qsTr("crew.load_failed.title")
        // An unrecognised error's raw text is not shown.
        message: panel.failure.code !== "" ? panel.failure.message : qsTr("crew.load_failed.message")
        actionTitle: panel.failure.actionTitle !== "" ? panel.failure.actionTitle : undefined
        action: panel.failure.actionTitle === "" ? undefined : function() {
            if (panel.failure.isRemedy)
                ActionableFailureResolver.performRemedy(panel.failure.code)
            else if (panel.page.manager)
                panel.page.manager.refresh()
        }
    }
    ColumnLayout {
        objectName: "crewCards"
        visible: panel.state === "loaded"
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
