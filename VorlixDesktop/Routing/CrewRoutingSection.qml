import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Routing

// The routing section at the foot of an agent team's card, for the team's
// project: whether its tasks follow the account-wide rules or a policy of its
// own, the rule in force for each agent kind, and customising, saving and
// resetting that policy. Teams that share a project share one policy.
// Cancel puts back the rules last saved; a save that fails keeps the edit
// card open with the reason. The section loads whenever it comes into view.
ColumnLayout {
    id: section
    required property string project
    property RoutingConfigStore store: RoutingPages.createStore(section, project)
    property bool isPreview: false
    readonly property bool isEditing: store.editing
    readonly property bool isCustom: store.isCustom

    function load() { if (!isPreview) store.load() }

    objectName: "crew-routing-section-" + project
    spacing: 10

    Component.onCompleted: load()
    onVisibleChanged: if (visible) load()

    SectionHeading { text: qsTr("Routing") }

    // ---- read-only ---------------------------------------------------------------
    Rectangle {
        objectName: "routing-team-banner"
        visible: !section.isEditing
        Layout.fillWidth: true
        implicitHeight: banner.implicitHeight + 20
        readonly property color tone: section.isCustom ? VovevTheme.accent : VovevTheme.statusOk
        color: VovevColor.opacity(tone, 0.08)
        border.width: 1
        border.color: VovevColor.opacity(tone, 0.25)
        radius: 8
        RowLayout {
            id: banner
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 10
            spacing: 9
            Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: 8
                color: section.isCustom ? Qt.rgba(0.67, 0.31, 0.16, 0.2) : VovevColor.opacity(VovevTheme.statusOk, 0.2)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: section.isCustom ? "slider.horizontal.3" : "globe"
                    size: 13
                    font.weight: Font.DemiBold
                    color: section.isCustom ? VovevTheme.accent : VovevTheme.statusOk
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "routing-team-policy-title"
                    text: qsTr(section.isCustom ? "Custom for this team" : "Using global defaults")
                    textFormat: Text.PlainText
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr(section.isCustom ? "Global changes will not affect this team."
                                                     : "Tasks follow your global routing rules.")
                    textFormat: Text.PlainText
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                    wrapMode: Text.Wrap
                    Accessible.name: text
                }
            }
            GlassButton {
                objectName: "routing-team-customize-button"
                kind: GlassButtonStyle.Quiet
                text: qsTr(section.isCustom ? "Edit" : "Customize")
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                onClicked: section.store.beginEditing()
            }
        }
    }

    Item {
        objectName: "routing-team-rules"
        visible: !section.isEditing
        Layout.fillWidth: true
        implicitHeight: rules.implicitHeight
        VovevCard { anchors.fill: parent; cornerRadius: 8 }
        ColumnLayout {
            id: rules
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            Text {
                Layout.fillWidth: true
                Layout.margins: 10
                text: qsTr(section.isCustom ? "This full team policy overrides every global routing value."
                                                 : "A task's tag decides which of these agents are eligible; weight only orders among the ones already eligible.")
                textFormat: Text.PlainText
                font: FontScale.footnote
                color: VovevTheme.textMuted
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            GlassHairlineDivider {}
            Repeater {
                model: section.store.agents
                delegate: ColumnLayout {
                    id: ruleEntry
                    required property int index
                    required property string kind
                    required property string label
                    required property bool isEnabled
                    required property var weight
                    required property string difficultyLabelKey
                    Layout.fillWidth: true
                    spacing: 0
                    CrewRoutingRuleRow {
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        kind: ruleEntry.kind
                        label: ruleEntry.label
                        isEnabled: ruleEntry.isEnabled
                        weight: ruleEntry.weight
                        difficultyLabelKey: ruleEntry.difficultyLabelKey
                    }
                    GlassHairlineDivider {
                        visible: ruleEntry.index < 5
                        Layout.leftMargin: 10
                    }
                }
            }
        }
    }

    Item {
        visible: !section.isEditing
        Layout.fillWidth: true
        implicitHeight: note.implicitHeight + 20
        VovevCard { anchors.fill: parent; cornerRadius: 8 }
        RowLayout {
            id: note
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 10
            spacing: 8
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                name: "shield.checkmark.fill"
                size: 13
                color: VovevTheme.statusOk
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: qsTr(section.isCustom ? "Your manager follows this policy." : "Tasks are assigned by your rules.")
                    textFormat: Text.PlainText
                    font: FontScale.captionSemibold
                    color: VovevTheme.textPrimary
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr(section.isCustom ? "Only eligible agents enter normal assignment."
                                                     : "Vorlix tags the task first, then checks weight and availability among eligible agents.")
                    textFormat: Text.PlainText
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                    wrapMode: Text.Wrap
                    Accessible.name: text
                }
            }
        }
    }

    RowLayout {
        visible: !section.isEditing
        Layout.fillWidth: true
        spacing: 14
        GlassLinkButton {
            objectName: "routing-team-eligibility-link"
            font: FontScale.captionSemibold
            text: qsTr("macos.crew_routing_section.see_eligibility_rules")
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onClicked: MainWindowRouter.show(Surface.Settings)
        }
        GlassLinkButton {
            objectName: "routing-team-reset-button"
            visible: section.isCustom
            font: FontScale.captionSemibold
            tint: VovevTheme.statusErr
            text: qsTr("macos.crew_routing_section.reset_to_global")
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            onClicked: resetConfirmation.present()
        }
        Item { Layout.fillWidth: true }
    }

    // ---- editing ------------------------------------------------------------------
    Item {
        objectName: "routing-team-edit-card"
        visible: section.isEditing
        Layout.fillWidth: true
        implicitHeight: edit.implicitHeight + 24
        VovevCard { anchors.fill: parent; cornerRadius: 8 }
        ColumnLayout {
            id: edit
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: info.implicitHeight + 20
                radius: 6
                color: VovevColor.opacity(VovevTheme.accent, 0.08)
                border.width: 1
                border.color: VovevColor.opacity(VovevTheme.accent, 0.2)
                RowLayout {
                    id: info
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 10
                    spacing: 8
                    SymbolIcon {
                        name: "info.circle.fill"
                        size: 13
                        color: VovevTheme.accent
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("macos.crew_routing_section.complete_team_policy_future_global_changes_will_not")
                        textFormat: Text.PlainText
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                }
            }
            Repeater {
                model: section.isEditing ? section.store.agents : null
                delegate: CrewRoutingKindEditor {
                    store: section.store
                }
            }
            Text {
                objectName: "routing-team-save-error"
                visible: section.store.saveState === RoutingConfigStore.Failed
                Layout.fillWidth: true
                text: section.store.saveError
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.statusErr
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                GlassButton {
                    objectName: "routing-team-cancel-button"
                    kind: GlassButtonStyle.Quiet
                    text: qsTr("macos.crew_control_view.cancel")
                    onClicked: {
                        section.store.cancelEditing()
                    }
                }
                GlassButton {
                    objectName: "routing-team-save-button"
                    kind: GlassButtonStyle.Prominent
                    text: section.store.saveState === RoutingConfigStore.Saving ? qsTr("Saving\u2026")
                                                                                : qsTr("macos.crew_routing_section.save_custom_rules")
                    enabled: section.store.saveState !== RoutingConfigStore.Saving
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    onClicked: {
                        section.store.saveEdits()
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    WindowAlert {
        id: resetConfirmation
        title: LanguageManager.fill(qsTr("Reset %1$@ to global routing?"), [section.project])
        message: qsTr("macos.crew_routing_section.this_removes_the_team_s_custom_rules_and")
        buttons: [qsTr("macos.crew_routing_section.reset_to_global"), qsTr("macos.crew_control_view.cancel")]
        onCompleted: response => {
            if (response === 0)
                section.store.resetToGlobal()
        }
    }
}
