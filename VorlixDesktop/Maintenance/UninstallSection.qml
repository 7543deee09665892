import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance

// The settings card that removes Vorlix from this computer: a dry-run plan of
// exactly what goes and what stays, a confirmation, then the journalled
// execution to its end or to a safe stop. Everything shown is the app-wide
// uninstall manager's; the card keeps nothing but whether it is asking.
ColumnLayout {
    id: card
    objectName: "settings-uninstall-section"
    required property UninstallManager manager
    readonly property int kind: manager.kind


    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("macos.uninstall_section.uninstall_vorlix")
    Accessible.description: AccessibleIdentifiers.describe(objectName)
    spacing: 12

    // A plan on screen always matches the switch.
    Connections {
        target: card.manager
        function onRemoveLocalDataChanged() { card.manager.resetPreview() }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            name: "trash"
            size: FontScale.iconHeader.pixelSize
            color: VovevTheme.statusErr
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: qsTr("macos.uninstall_section.uninstall_vorlix")
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.uninstall_section.preview_exact_manifest_proven_changes_before_anything_is")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textMuted
            }
        }
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 32
        VovevCard { anchors.fill: parent }

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: qsTr("macos.uninstall_section.remove_local_data")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("macos.uninstall_section.off_by_default_removes_local_pairing_tokens_messages")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                }
                GlassSwitch {
                    id: localData
                    objectName: "uninstallRemoveLocalData"
                    checked: card.manager.removeLocalData
                    enabled: card.kind === UninstallManager.Idle || card.kind === UninstallManager.Preview
                    Accessible.name: qsTr("macos.uninstall_section.remove_local_data")
                    onToggled: {
                        card.manager.removeLocalData = checked
                        checked = Qt.binding(() => card.manager.removeLocalData)
                    }
                }
            }

            GlassButton {
                objectName: "settings-uninstall-preview"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                visible: card.kind === UninstallManager.Idle
                kind: GlassButtonStyle.Prominent
                text: qsTr("macos.uninstall_section.preview_uninstall")
                onClicked: card.manager.preview()
            }

            RowLayout {
                objectName: "uninstallBusy"
                visible: card.kind === UninstallManager.Previewing || card.kind === UninstallManager.Executing
                spacing: 8
                ProgressSpinner {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    running: parent.visible
                }
                Text {
                    text: card.kind === UninstallManager.Executing ? qsTr("Uninstalling with journal protection…")
                                                                    : qsTr("Preparing dry-run preview…")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.body
                    color: VovevTheme.textMuted
                }
            }

            ColumnLayout {
                objectName: "uninstallPlan"
                visible: card.kind === UninstallManager.Preview
                Layout.fillWidth: true
                spacing: 14
                UninstallPlanGroup {
                    objectName: "uninstallWillRemove"
                    Layout.fillWidth: true
                    title: qsTr("Will remove")
                    items: card.manager.willRemove
                    tint: VovevTheme.statusErr
                }
                UninstallPlanGroup {
                    objectName: "uninstallRetained"
                    Layout.fillWidth: true
                    title: qsTr("Retained — modified or unproven")
                    items: card.manager.retained
                    tint: VovevTheme.textMuted
                }
                UninstallManualGroup {
                    Layout.fillWidth: true
                    titles: card.manager.manualTitles
                }
                Text {
                    objectName: "uninstallPlanNote"
                    Layout.fillWidth: true
                    text: card.manager.planRemovesLocalData
                        ? qsTr("Local data is selected for removal. Your remote account is not deleted.")
                        : qsTr("Local pairing, tokens, messages, and logs will be retained.")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                GlassButton {
                    objectName: "settings-uninstall-confirm"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    kind: GlassButtonStyle.Prominent
                    text: qsTr("macos.uninstall_section.confirm_uninstall")
                    onClicked: confirmation.present()
                }
            }

            ColumnLayout {
                objectName: "uninstallCompleted"
                visible: card.kind === UninstallManager.Completed
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 6
                    SymbolIcon {
                        name: card.manager.fullyClean ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                        size: FontScale.subtitle.pixelSize
                        color: card.manager.fullyClean ? VovevTheme.statusOk : VovevTheme.reconnecting
                    }
                    Text {
                        objectName: "uninstallCompletedLabel"
                        text: card.manager.fullyClean ? qsTr("uninstall.fully_removed")
                                                      : qsTr("macos.uninstall_section.not_fully_removed")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.subtitle
                        color: card.manager.fullyClean ? VovevTheme.statusOk : VovevTheme.reconnecting
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: card.manager.completion
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.body
                    color: VovevTheme.textPrimary
                }
                UninstallManualGroup {
                    Layout.fillWidth: true
                    titles: card.manager.manualTitles
                }
            }

            ColumnLayout {
                objectName: "uninstallFailed"
                visible: card.kind === UninstallManager.Failed
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 6
                    SymbolIcon {
                        name: "xmark.octagon.fill"
                        size: FontScale.subtitle.pixelSize
                        color: VovevTheme.statusErr
                    }
                    Text {
                        text: qsTr("macos.uninstall_section.uninstall_stopped_safely")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.subtitle
                        color: VovevTheme.statusErr
                    }
                }
                Text {
                    objectName: "uninstallFailureMessage"
                    Layout.fillWidth: true
                    text: card.manager.message
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("macos.uninstall_section.vorlix_runtime_was_retained_so_any_remaining_hooks")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                GlassButton {
                    objectName: "uninstallRetry"
                    kind: GlassButtonStyle.Prominent
                    text: qsTr("macos.uninstall_section.retry_uninstall")
                    onClicked: card.manager.retry()
                }
            }
        }
    }

    WindowAlert {
        id: confirmation
        objectName: "uninstallConfirmation"
        title: qsTr("Uninstall Vorlix?")
        message: qsTr("macos.uninstall_section.only_the_exact_items_in_will_remove_are")
        buttons: [qsTr("macos.uninstall_section.uninstall_vorlix"), qsTr("macos.crew_control_view.cancel")]
        onCompleted: (response) => {
            if (response === 0)
                card.manager.executeConfirmed()
        }
    }
}
