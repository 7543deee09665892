import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// The search field and, as the width allows, the roster's counts and its
// working badge.
RowLayout {
    id: controls
    required property CrewControlPage page
    readonly property string layout: page.controlsLayout
    readonly property bool loaded: page.manager !== null && page.manager.loadState.isLoaded


    spacing: 12

    Item {
        Layout.minimumWidth: controls.layout === "stacked" ? 0 : 200
        Layout.maximumWidth: 360
        Layout.fillWidth: true
        implicitHeight: searchRow.implicitHeight + 12
        VovevCard { anchors.fill: parent }
        // A field under the keyboard shows more than its caret.
        FocusRing { shown: crewSearch.activeFocus }
        RowLayout {
            id: searchRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 6
            SymbolIcon {
                name: "magnifyingglass"
                size: 11
                color: VovevTheme.textMuted
            }
            TextField {
                id: crewSearch
                objectName: "crew-search"
                Layout.fillWidth: true
                background: Item {}
                padding: 0
                placeholderText: qsTr("macos.crew_control_view.filter_agent_teams_panes_tasks")
                placeholderTextColor: VovevTheme.textMuted
                font: FontScale.caption
                color: VovevTheme.textPrimary
                Accessible.name: placeholderText
                text: controls.page.searchText
                onTextEdited: controls.page.searchText = text
            }
        }
    }
    RowLayout {
        visible: controls.loaded && (controls.layout === "full" || controls.layout === "compact")
        spacing: 8
        Text {
            objectName: "crew-roster-counts"
            visible: controls.layout === "full"
            text: LanguageManager.fill(qsTr("macos.agents.roster_counts"), [controls.page.entryCount, controls.page.agentCount])
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CrewCountBadge {
            visible: controls.page.workingCount >= 1
            text: LanguageManager.fill(qsTr("crew.summary.working"), [controls.page.workingCount])
            tint: VovevTheme.statusOk
        }
    }
    Item { Layout.fillWidth: controls.layout !== "stacked" }
}
