import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.Account
import Vorlix.UiKit
import Vorlix.Maintenance

// The settings window's storage tab: what uses space in the home folder,
// measured by the storage manager (a scan's live progress, then the breakdown
// by category), and the two clean-ups, each behind a confirmation built from
// the measured numbers, with the last one's result until it is dismissed.
// Shown for the first time with nothing measured, it starts a scan; a
// preview's manager (isPreview) is never asked to.
ColumnLayout {
    id: view
    objectName: "storage-settings"
    property StorageManager manager: StorageManager
    property bool isPreview: false

    // Not scanned until the view has its manager.
    property loadState notStarted
    readonly property loadState loadState: manager ? manager.loadState : notStarted
    readonly property int clearState: manager ? manager.clearState : StorageManager.ClearState.Idle


    spacing: 14
    Component.onCompleted: if (visible) tab.shown(isPreview)
    onVisibleChanged: if (visible) tab.shown(isPreview)

    StorageTab {
        id: tab
        manager: view.manager
    }
    // Redraws only: the elapsed time every second while scanning, the
    // scanned-ago text every 30 seconds.
    Timer {
        interval: 1000
        repeat: true
        running: view.visible && (view.loadState.isBusy)
        onTriggered: tab.tick()
        onRunningChanged: if (running) tab.tick()
    }
    Timer {
        interval: 30000
        repeat: true
        running: view.visible && view.loadState.isLoaded
        onTriggered: tab.tick()
        onRunningChanged: if (running) tab.tick()
    }

    // ---- header --------------------------------------------------------------------
    RowLayout {
        spacing: 12
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            name: "internaldrive"
            size: 20
            color: VovevTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                text: qsTr("macos.storage_settings_view.storage")
                textFormat: Text.PlainText
                font: FontScale.title
                color: VovevTheme.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.storage_settings_view.what_s_using_space_in_vorlix_and_a")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // ---- the card ------------------------------------------------------------------
    Item {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 32
        VovevCard {
            anchors.fill: parent
            cornerRadius: 0
        }
        ColumnLayout {
            id: card
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Text {
                objectName: "storage-card-title"
                text: tab.cardTitle
                textFormat: Text.PlainText
                font: FontScale.subtitle
                color: VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // Scanning (and before the first scan).
            ColumnLayout {
                objectName: "storage-loading"
                Layout.fillWidth: true
                visible: view.loadState.isBusy
                spacing: 8
                Accessible.role: Accessible.Grouping
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ProgressSpinner {
                        implicitWidth: 14
                        implicitHeight: 14
                        running: parent.visible
                    }
                    Text {
                        objectName: "storage-elapsed"
                        text: tab.elapsedText
                        textFormat: Text.PlainText
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "storage-measuring"
                        visible: text !== ""
                        text: tab.measuringText
                        textFormat: Text.PlainText
                        font: FontScale.metric
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                    }
                }
                ColumnLayout {
                    objectName: "storage-scan-progress"
                    Layout.fillWidth: true
                    spacing: 6
                    Accessible.role: Accessible.List
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Repeater {
                        model: tab.progressRows
                        delegate: StorageProgressRow {}
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("macos.storage_settings_view.a_large_vorlix_with_many_worktrees_can_take")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // The breakdown.
            ColumnLayout {
                objectName: "storage-loaded"
                Layout.fillWidth: true
                visible: view.loadState.isLoaded
                spacing: 10
                Accessible.role: Accessible.Grouping
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "storage-total"
                        Layout.alignment: Qt.AlignBaseline
                        text: tab.totalText
                        textFormat: Text.PlainText
                        font: FontScale.title
                        color: VovevTheme.textPrimary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        Layout.alignment: Qt.AlignBaseline
                        text: qsTr("macos.storage_settings_view.total")
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "storage-scanned-ago"
                        Layout.alignment: Qt.AlignBaseline
                        visible: text !== ""
                        text: tab.scannedAgoText
                        textFormat: Text.PlainText
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                    }
                    Item { Layout.fillWidth: true }
                    GlassButton {
                        objectName: "storage-rescan"
                        kind: GlassButtonStyle.Quiet
                        text: qsTr("macos.storage_settings_view.rescan")
                        iconName: "arrow.clockwise"
                        font: FontScale.caption
                        enabled: tab.rescanEnabled
                        Accessible.name: qsTr("macos.storage_settings_view.rescan")
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                        onClicked: view.manager.startScan()
                    }
                }
                RowLayout {
                    objectName: "storage-partial-notice"
                    visible: tab.partial
                    spacing: 6
                    Accessible.role: Accessible.StaticText
                    Accessible.name: notice.text
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    SymbolIcon {
                        name: "exclamationmark.triangle"
                        size: 10
                        color: VovevTheme.statusWarn
                    }
                    Text {
                        id: notice
                        text: qsTr("macos.storage_settings_view.some_sizes_may_be_incomplete_tap_refresh_to")
                        textFormat: Text.PlainText
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    objectName: "storage-breakdown"
                    Layout.fillWidth: true
                    spacing: 10
                    Accessible.role: Accessible.List
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Repeater {
                        model: tab.categoryRows
                        delegate: StorageCategoryRow {}
                    }
                }
                GlassHairlineDivider {}
                StorageActionRow {
                    title: qsTr("macos.storage_settings_view.clear_cache")
                    subtitle: tab.clearCacheSubtitle
                    buttonTitle: qsTr("macos.storage_settings_view.clear_cache")
                    symbol: "trash"
                    prominent: true
                    identifier: "storage-clear-cache"
                    running: tab.clearCacheRunning
                    enabledAction: tab.clearCacheEnabled
                    onRequested: clearCacheConfirmation.present()
                }
                StorageActionRow {
                    title: qsTr("macos.storage_settings_view.deep_clean")
                    subtitle: tab.deepCleanSubtitle
                    buttonTitle: qsTr("storage.deep_clean.button")
                    symbol: "trash.fill"
                    identifier: "storage-deep-clean"
                    running: tab.deepCleanRunning
                    enabledAction: tab.deepCleanEnabled
                    onRequested: deepCleanConfirmation.present()
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("macos.storage_settings_view.never_touched_crew_state_message_history_and_signing")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // A failed scan, worded through the one failure presentation, with a retry.
            LoadStateView {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                load: view.manager ? view.manager.loadState : view.notStarted
                // The scan's own rows above show its progress; only the failure is drawn here.
                listShown: !load.isFailed
                failedName: "storage-failed"
                failedTitle: qsTr("storage.scan.failed_title")
                retry: () => view.manager.startScan()
            }
        }
    }

    // The result of the last clean-up, kept until dismissed.
    StatusBanner {
        objectName: "storage-result-banner"
        readonly property bool isError: view.clearState === StorageManager.ClearState.Failed
        visible: view.clearState === StorageManager.ClearState.Done || isError
        tone: isError ? Tone.Error : Tone.Ok
        icon: isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
        // Read from the manager, which announces it again on a language switch.
        message: view.manager ? view.manager.clearOutcome.text : ""
        dismissName: qsTr("storage.result.dismiss")
        dismissButton.objectName: "storage-result-dismiss"
        onDismissed: view.manager.dismissResult()
    }

    WindowAlert {
        id: clearCacheConfirmation
        title: qsTr("storage.clear_cache.dialog_title")
        message: tab.clearCacheMessage
        buttons: [qsTr("macos.storage_settings_view.clear_cache"), qsTr("macos.crew_control_view.cancel")]
        onCompleted: response => { if (response === 0) view.manager.clearCache() }
    }
    WindowAlert {
        id: deepCleanConfirmation
        title: qsTr("storage.deep_clean.dialog_title")
        message: tab.deepCleanMessage
        buttons: [qsTr("macos.storage_settings_view.deep_clean"), qsTr("macos.crew_control_view.cancel")]
        onCompleted: response => { if (response === 0) view.manager.deepClean() }
    }
}
