import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing

// The routing page of the settings' agents tab: which rules it edits (this
// project or the account-wide default), the main agent, capability-aware
// routing, each agent kind's switch, weight and highest difficulty, and how a
// task's tag decides who is eligible. Edits stay in the store until Save.
// The page makes its own store of the project "vorlix" unless given one; a
// preview loads nothing, probes nothing and ignores the reload buttons.
GlassWindowRoot {
    id: page
    objectName: "routingSettingsView"
    surface: "glass-window-root"

    property RoutingConfigStore store: RoutingPages.createStore(page, RoutingPages.settingsProject)
    property bool isPreview: false
    // Kinds whose weight and tier controls are expanded (page-local).
    property var customizedAgents: ({})
    readonly property var installedAgentIDs: isPreview ? ["claude", "codex", "cursor"]
        : probe.checked ? probe.installedIds : null
    readonly property var kinds: RoutingPages.agentKinds
    readonly property var kindLabels: RoutingPages.agentKindLabels

    function toggleCustomized(kind) {
        const next = Object.assign({}, customizedAgents)
        if (next[kind])
            delete next[kind]
        else
            next[kind] = true
        customizedAgents = next
    }
    function reload() { if (!isPreview) store.load() }

    AgentToolProbe { id: probe }

    Component.onCompleted: {
        if (isPreview)
            return
        if (store.loadState.isIdle)
            store.load()
        probe.start()
    }

    PageReadingColumn {
        id: readingColumn
        anchors.fill: parent
        alignment: Qt.AlignTop | Qt.AlignLeft

        Item {
            height: readingColumn.height

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                ScrollView {
                    id: scroll
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    clip: true

                    ColumnLayout {
                        width: scroll.availableWidth - 40
                        x: 20
                        spacing: 14

                        // ---- header --------------------------------------------------------
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 20
                            spacing: 12
                            SymbolIcon {
                                Layout.alignment: Qt.AlignTop
                                name: "slider.horizontal.3"
                                size: 24
                                color: VovevTheme.accent
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Text {
                                    objectName: "routingTitle"
                                    text: qsTr("macos.routing_settings_view.routing")
                                    textFormat: Text.PlainText
                                    font: FontScale.title
                                    color: VovevTheme.textPrimary
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: text
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: qsTr("macos.routing_settings_view.choose_which_agents_take_new_tasks_and_how")
                                    textFormat: Text.PlainText
                                    font: FontScale.paragraph
                                    color: VovevTheme.textMuted
                                    wrapMode: Text.Wrap
                                    Accessible.name: text
                                }
                            }
                            GlassButton {
                                objectName: "routing-reload"
                                Layout.alignment: Qt.AlignTop
                                kind: GlassButtonStyle.Quiet
                                iconName: "arrow.clockwise"
                                text: ""
                                Accessible.name: qsTr("macos.routing_settings_view.reload")
                                PlainToolTip {
                                    visible: parent.hovered
                                    text: qsTr("macos.routing_settings_view.reload")
                                }
                                onClicked: page.reload()
                            }
                        }

                        // ---- scope -----------------------------------------------------------
                        Item {
                            Layout.fillWidth: true
                            implicitHeight: scope.implicitHeight + 16
                            VovevCard { anchors.fill: parent; cornerRadius: 8 }
                            RoutingSegmentedPicker {
                                id: scope
                                identifier: "routing-project-scope"
                                objectName: identifier
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.margins: 8
                                options: [qsTr("macos.routing_settings_view.this_project"),
                                          qsTr("macos.routing_settings_view.global_default")]
                                currentIndex: page.store.project === "*" ? 1 : 0
                                onChosen: index => page.store.switchProject(index === 1 ? "*" : RoutingPages.settingsProject)
                            }
                        }

                        // ---- content ---------------------------------------------------------
                        LoadStateView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            load: page.store.loadState
                            // Read, with no rules yet.
                            showsEmpty: page.store.loadState.isLoaded && page.store.isEmpty
                            loadingName: "routingLoading"
                            loadingText: qsTr("routing.loading")
                            emptyName: "routingEmpty"
                            emptyIcon: "slider.horizontal.3"
                            emptyTitle: qsTr("No routing config yet")
                            emptyMessage: qsTr('Set up default weights for each agent so tasks spread by configured share instead of just "lightest idle".')
                            emptyActionTitle: qsTr("Set Up Routing")
                            emptyActionIcon: "plus"
                            emptyAction: () => page.store.useDefaults()
                            failedName: "routingFailed"
                            failedTitle: qsTr("Couldn't load routing config")
                            retry: () => page.reload()
                        }

                        ColumnLayout {
                            objectName: "routingSections"
                            visible: page.store.loadState.isLoaded && !page.store.isEmpty
                            Layout.fillWidth: true
                            spacing: 18

                            // Main agent.
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                SectionHeading { text: qsTr("Main agent") }
                                RowLayout {
                                    spacing: 10
                                    ComboBox {
                                        id: mainPicker
                                        objectName: "routing-main-agent-picker"
                                        implicitWidth: 140
                                        model: page.kindLabels
                                        currentIndex: Math.max(0, page.kinds.indexOf(page.store.mainKind))
                                        font: FontScale.body
                                        palette.buttonText: VovevTheme.controlChipText
                                        palette.text: VovevTheme.controlChipText
                                        palette.button: VovevTheme.controlChipFill
                                        palette.window: VovevTheme.panel
                                        palette.windowText: VovevTheme.textPrimary
                                        background: Rectangle {
                                            radius: 6
                                            color: VovevTheme.controlChipFill
                                            border.color: VovevTheme.controlChipBorder
                                        }
                                        Accessible.name: qsTr("Main agent")
                                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                                        onActivated: index => {
                                            page.store.setMain(page.kinds[index])
                                            currentIndex = Qt.binding(() => Math.max(0, page.kinds.indexOf(page.store.mainKind)))
                                        }
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: qsTr("macos.routing_settings_view.fallback_for_anything_nothing_else_can_take")
                                        textFormat: Text.PlainText
                                        font: FontScale.footnote
                                        color: VovevTheme.textMuted
                                        wrapMode: Text.Wrap
                                        Accessible.name: text
                                    }
                                }
                            }

                            // Capability-aware routing.
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: capability.implicitHeight + 20
                                VovevCard { anchors.fill: parent; cornerRadius: 8 }
                                RowLayout {
                                    id: capability
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    anchors.margins: 10
                                    spacing: 10
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            text: qsTr("macos.routing_settings_view.capability_aware_routing")
                                            textFormat: Text.PlainText
                                            font: FontScale.subtitle
                                            color: VovevTheme.textPrimary
                                            Accessible.name: text
                                        }
                                        Text {
                                            Layout.fillWidth: true
                                            text: qsTr("macos.routing_settings_view.match_harder_tasks_to_more_capable_agents_use")
                                            textFormat: Text.PlainText
                                            font: FontScale.footnote
                                            color: VovevTheme.textMuted
                                            wrapMode: Text.Wrap
                                            Accessible.name: text
                                        }
                                    }
                                    Switch {
                                        id: capabilitySwitch
                                        palette.dark: VovevTheme.accent
                                                                objectName: "routing-capability-fit-enabled"
                                        checked: page.store.capabilityFitEnabled
                                        Accessible.name: qsTr("macos.routing_settings_view.capability_aware_routing")
                                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                                        Accessible.onToggleAction: { capabilitySwitch.toggle(); capabilitySwitch.toggled() }
                                        Accessible.onPressAction: { capabilitySwitch.toggle(); capabilitySwitch.toggled() }
                                        onToggled: {
                                            page.store.setCapabilityFitEnabled(checked)
                                            checked = Qt.binding(() => page.store.capabilityFitEnabled)
                                        }
                                    }
                                }
                            }

                            // Agents.
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                SectionHeading { text: qsTr("routing.section.agents") }
                                Repeater {
                                    model: page.store.agents
                                    delegate: RoutingAgentRow {
                                        store: page.store
                                        installed: page.installedAgentIDs === null ? null
                                            : page.installedAgentIDs.indexOf(kind) >= 0
                                        expanded: !!page.customizedAgents[kind]
                                        onExpandToggled: page.toggleCustomized(kind)
                                    }
                                }
                            }

                            // How a task gets routed.
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.bottomMargin: 20
                                spacing: 6
                                SectionHeading { text: qsTr("How a task gets routed") }
                                Text {
                                    Layout.fillWidth: true
                                    text: qsTr("macos.routing_settings_view.every_task_is_tagged_automatically_from_what_kind")
                                    textFormat: Text.PlainText
                                    font: FontScale.footnote
                                    color: VovevTheme.textMuted
                                    wrapMode: Text.Wrap
                                    Accessible.name: text
                                }
                                Item {
                                    Layout.fillWidth: true
                                    implicitHeight: tags.implicitHeight + 20
                                    VovevCard { anchors.fill: parent; cornerRadius: 8 }
                                    ColumnLayout {
                                        id: tags
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.top: parent.top
                                        anchors.margins: 10
                                        spacing: 8
                                        Repeater {
                                            model: RoutingTagListModel {}
                                            delegate: ColumnLayout {
                                                id: tagEntry
                                                required property int index
                                                required property string key
                                                required property string label
                                                required property string definition
                                                required property string preferredKinds
                                                Layout.fillWidth: true
                                                spacing: 8
                                                RoutingTagRow {
                                                    Layout.fillWidth: true
                                                    key: tagEntry.key
                                                    label: tagEntry.label
                                                    definition: tagEntry.definition
                                                    preferredKinds: tagEntry.preferredKinds
                                                }
                                                GlassHairlineDivider {
                                                    visible: tagEntry.index < 7
                                                    Layout.leftMargin: 10
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // ---- footer ----------------------------------------------------------------
                GlassHairlineDivider {}
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 8
                    ProgressSpinner {
                        visible: page.store.saveState === RoutingConfigStore.Saving
                        running: visible
                        implicitWidth: 16
                        implicitHeight: 16
                        color: VovevTheme.accent
                    }
                    SymbolIcon {
                        visible: page.store.saveState === RoutingConfigStore.Saved
                            || page.store.saveState === RoutingConfigStore.Failed
                        name: page.store.saveState === RoutingConfigStore.Saved ? "checkmark.circle.fill"
                                                                                : "exclamationmark.triangle.fill"
                        size: 12
                        color: page.store.saveState === RoutingConfigStore.Saved ? VovevTheme.statusOk : VovevTheme.statusErr
                    }
                    Text {
                        objectName: "routingSaveStatus"
                        Layout.fillWidth: true
                        text: {
                            switch (page.store.saveState) {
                            case RoutingConfigStore.Saving: return qsTr("macos.routing_settings_view.saving")
                            case RoutingConfigStore.Saved: return qsTr("macos.routing_settings_view.saved")
                            case RoutingConfigStore.Failed: return page.store.saveError
                            default: return ""
                            }
                        }
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: page.store.saveState === RoutingConfigStore.Saved ? VovevTheme.statusOk
                            : page.store.saveState === RoutingConfigStore.Failed ? VovevTheme.statusErr : VovevTheme.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.name: text
                    }
                    GlassButton {
                        objectName: "routing-save-button"
                        kind: GlassButtonStyle.Prominent
                        text: page.store.saveState === RoutingConfigStore.Saving ? qsTr("Saving\u2026") : qsTr("Save")
                        enabled: page.store.isDirty && page.store.saveState !== RoutingConfigStore.Saving
                            && page.store.hasConfig
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                        onClicked: page.store.save()
                    }
                }
            }
        }
    }
}
