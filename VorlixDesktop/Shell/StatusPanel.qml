import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Account
import Vorlix.Maintenance
import Vorlix.Setup
import Vorlix.Routing
import Vorlix.TaskBoard
import Vorlix.Shell

// The status panel of the tray item: the build, the daemon's status, what
// needs the user's attention, and the rows that control the daemon, the
// terminal tools, privacy, updates, the relay and the language, then Quit.
// Everything it shows follows the stores it is handed.
GlassWindowRoot {
    id: panel
    objectName: "statusPanel"
    surface: "menu-popover"
    implicitWidth: 300
    implicitHeight: column.implicitHeight

    // The app-wide stores. The poller has no default: the host hands over the
    // app's instance.
    property var poller: null
    property var latency: poller ? (poller.latencyMonitor ?? null) : null
    property var relaySettings: RelaySettings
    property var updateChecker: UpdateChecker
    property var installer: UpdateInstaller
    property var tmuxSetup: TmuxSetupManager
    property var agentPermissions: AgentPermissionManager
    property var envProvisioner: EnvProvisionerManager
    property var crashReporting: CrashReportingSettings
    property var activityRecording: ActivityRecordingSettings
    property var windowLaunchSettings: WindowLaunchSettings
    property var accountSession: AccountSession

    // Asks the host to close the panel (after the Live Terminal row).
    signal dismissRequested()

    readonly property bool isStoppingForQuit: quitFlow.isStoppingForQuit

    // --- the poller's published state, with defaults while a field is missing
    readonly property bool fresh: poller ? !!poller.daemonStatusFresh : false
    readonly property bool running: poller ? !!poller.isRunning : false
    readonly property bool paired: poller ? !!poller.isPaired : false
    readonly property var pid: poller ? (poller.pid ?? null) : null
    readonly property string provisionFailure: poller ? (poller.daemonProvisionFailure ?? "") : ""
    readonly property string rollbackPinDigest: poller ? (poller.daemonRollbackPinDigest ?? "") : ""
    readonly property var permissionLost: poller ? (poller.permissionLostOnUpdate ?? []) : []
    readonly property var status: (poller ? [poller.daemonStatusFresh, poller.isRunning, poller.isActivelyServing,
                                             poller.hasAgentRunning, poller.preflightChecked, poller.isPaired,
                                             poller.hasTmux, poller.hasAgentBinary] : [],
                                   StatusPanelModel.status(poller))
    readonly property color amberColor: VovevTheme.statusWarn
    readonly property color statusColor: toneColor(status.tone)

    readonly property bool showsProvisionFailure: provisionFailure !== "" && fresh && !running
        && ["embeddedMissing", "embeddedUntrusted", "replacementFailed", "replacementRolledBack",
            "liveReplaceRefused"].indexOf(provisionFailure) >= 0
    readonly property bool showsIdentityMigration: poller !== null && !!poller.daemonIdentityMigrationNeeded
        && poller.daemonAccessibilityGranted !== true && !poller.daemonIdentityMigrationDismissed
    readonly property bool showsFdaNeeded: poller !== null && poller.fdaNeeded !== undefined
        && poller.fdaNeeded !== null && !poller.fdaNeededDismissed
    readonly property string updateKind: updateChecker && updateChecker.result ? (updateChecker.result.kind ?? "") : ""

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }
    function tf(key, values) { return LanguageManager.language, LanguageManager.format(key, values) }
    function toneColor(tone) {
        switch (tone) {
        case "running": return VovevTheme.running
        case "amber": return amberColor
        case "error": return VovevTheme.statusErr
        }
        return VovevTheme.reconnecting
    }
    function call(target, name) {
        if (target && typeof target[name] === "function")
            target[name]()
    }
    readonly property string latencyText: {
        const ms = latency ? latency.latencyMs : undefined
        if (ms !== undefined && ms !== null)
            return tf("relay.latency", [String(ms)])
        if (latency && latency.hasError)
            return t("unreachable")
        return t("checking…")
    }

    // Each time the panel is shown: the first-run guidance, the account check
    // and a fresh poll, with the status shown as checking until it is applied.
    function shown() {
        StatusPanelModel.openPermissionsGuidanceIfNeeded()
        if (StatusPanelModel.inTestHost)
            return
        if (accountSession)
            accountSession.validateStoredIdentity()
        call(poller, "refreshStatus")
    }

    StatusPanelQuitFlow {
        id: quitFlow
        poller: panel.poller
        onConfirmationRequested: quitAlert.present()
    }
    WindowAlert {
        id: quitAlert
        title: panel.t("Stop Vorlix?")
        message: quitFlow.confirmationMessage
        buttons: [panel.t("Stop and Quit"), panel.t("Cancel")]
        onCompleted: response => response === 0 ? quitFlow.confirm() : quitFlow.cancel()
    }
    Connections {
        target: panel.poller
        ignoreUnknownSignals: true
        function onShouldShowPairChecklistChanged() {
            if (!panel.poller.shouldShowPairChecklist)
                return
            StatusPanelModel.showSurface("setup-status")
            panel.poller.shouldShowPairChecklist = false
        }
    }

    VovevBackdrop {}

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0

        // --- header -----------------------------------------------------------
        ColumnLayout {
            id: header
            objectName: "statusPanelHeader"
            readonly property bool showsBuildRow: StatusPanelModel.isLocalBuild && StatusPanelModel.buildSHA !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: showsBuildRow ? 3 : 0
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: panel.t("Vorlix")
                    textFormat: Text.PlainText
                    font: FontScale.menuHeader
                    color: VovevTheme.textPrimary
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "localBadge"
                    visible: StatusPanelModel.isLocalBuild
                    text: panel.t("macos.menu_content.local")
                    textFormat: Text.PlainText
                    font.pixelSize: FontScale.badge.pixelSize
                    font.bold: true
                    color: "white"
                    leftPadding: 7; rightPadding: 7; topPadding: 2; bottomPadding: 2
                    background: Rectangle { color: VovevTheme.statusErr }
                }
                Label {
                    objectName: "versionChip"
                    visible: StatusPanelModel.version !== ""
                    text: StatusPanelModel.isLocalBuild ? StatusPanelModel.version : StatusPanelModel.versionLabel
                    textFormat: Text.PlainText
                    font: FontScale.badge
                    color: VovevTheme.textMuted
                    maximumLineCount: 1
                    leftPadding: 7; rightPadding: 7; topPadding: 2; bottomPadding: 2
                    background: Rectangle { color: VovevTheme.chipFill }
                }
            }
            RowLayout {
                visible: header.showsBuildRow
                spacing: 5
                Text {
                    text: StatusPanelModel.buildSHA
                    textFormat: Text.PlainText
                    font.family: FontScale.mono.family
                    font.pixelSize: FontScale.mono.pixelSize
                    font.weight: Font.DemiBold
                    color: VovevTheme.textPrimary
                }
                Text {
                    visible: StatusPanelModel.buildTime !== ""
                    text: StatusPanelModel.formattedBuildTime(StatusPanelModel.buildTime)
                    textFormat: Text.PlainText
                    font: FontScale.mono
                    color: VovevTheme.textMuted
                }
            }
            // The signed-in account, or the check under way.
            RowLayout {
                objectName: "menu-account-identity"
                visible: panel.accountSession && panel.accountSession.identityState === AccountSession.Validated
                spacing: 4
                SymbolIcon { name: "person.crop.circle"; font: FontScale.caption; color: VovevTheme.iconMuted }
                Text {
                    text: panel.t("macos.menu_content.account")
                    textFormat: Text.PlainText
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
                Text {
                    Layout.fillWidth: true
                    text: panel.accountSession ? (panel.accountSession.identityEmail !== ""
                        ? panel.accountSession.identityEmail : panel.accountSession.identityName) : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font: FontScale.captionSemibold
                    color: VovevTheme.textPrimary
                }
            }
            RowLayout {
                objectName: "menu-account-checking"
                visible: panel.accountSession && panel.accountSession.identityState === AccountSession.Checking
                spacing: 4
                BusyIndicator { implicitWidth: 12; implicitHeight: 12; running: parent.visible }
                Text {
                    text: panel.t("macos.menu_content.checking_account")
                    textFormat: Text.PlainText
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
            }
        }

        // --- status -----------------------------------------------------------
        Item {
            objectName: "statusSection"
            Layout.fillWidth: true
            implicitHeight: statusColumn.implicitHeight + 17
            Rectangle {
                anchors.fill: parent
                color: VovevColor.opacity(panel.statusColor, 0.12)
            }
            ColumnLayout {
                id: statusColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 8
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 7
                    Rectangle {
                        objectName: "statusDot"
                        width: 8; height: 8; radius: 4
                        color: panel.statusColor
                    }
                    Text {
                        objectName: "statusLabel"
                        Layout.fillWidth: true
                        text: panel.t(panel.status.label)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: FontScale.menuRowEmphasis
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        objectName: "statusPid"
                        visible: panel.fresh && panel.pid !== null && panel.pid !== undefined
                        text: "PID " + panel.pid
                        textFormat: Text.PlainText
                        font: FontScale.mono
                        color: VovevTheme.textMuted
                    }
                    BusyIndicator {
                        visible: panel.running && !(panel.poller && panel.poller.preflightChecked)
                        running: visible
                        implicitWidth: 16; implicitHeight: 16
                    }
                    Rectangle {
                        objectName: "phoneBadge"
                        visible: panel.running && !!(panel.poller && panel.poller.preflightChecked)
                            && !!(panel.poller && panel.poller.isActivelyServing)
                        width: 22; height: 22; radius: 11
                        color: VovevColor.opacity(VovevTheme.running, 0.12)
                        SymbolIcon { anchors.centerIn: parent; name: "iphone"; font: FontScale.body; color: VovevTheme.running }
                    }
                }
                Text {
                    objectName: "statusDetail"
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 15
                    Layout.topMargin: 2
                    text: panel.status.detail === "" ? "" : panel.t(panel.status.detail)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: FontScale.menuRow
                    color: VovevTheme.textMuted
                }
            }
        }

        // --- recovery sections -------------------------------------------------
        StatusPanelSeparator { visible: panel.showsProvisionFailure }
        ColumnLayout {
            objectName: "daemonProvisionFailureSection"
            visible: panel.showsProvisionFailure
            Layout.fillWidth: true
            spacing: 0
            RecoverySectionHeader {
                symbol: "exclamationmark.octagon.fill"
                tint: VovevTheme.statusErr
                title: panel.t(panel.provisionFailure === "replacementRolledBack"
                               ? "daemon_provision_failure.title.previous_daemon_restored"
                               : panel.provisionFailure === "liveReplaceRefused"
                                 ? "daemon_provision_failure.title.running_daemon_kept"
                                 : "daemon_provision_failure.title.not_running")
                body: panel.t("daemon_provision_failure.body")
            }
            MenuRowButton {
                Layout.fillWidth: true
                symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
                title: panel.t("Restart Daemon")
                onClicked: panel.call(panel.poller, "cleanRestartDaemon")
            }
            MenuRowButton {
                Layout.fillWidth: true
                symbol: "arrow.down.circle"
                title: panel.t("daemon_provision_failure.download")
                onClicked: StatusPanelModel.openWebPage(StatusPanelModel.downloadURL)
            }
        }

        StatusPanelSeparator { visible: panel.rollbackPinDigest !== "" }
        ColumnLayout {
            objectName: "daemonRollbackPinSection"
            visible: panel.rollbackPinDigest !== ""
            Layout.fillWidth: true
            spacing: 0
            RecoverySectionHeader {
                symbol: "pin.fill"
                tint: VovevTheme.reconnecting
                title: panel.t("daemon_rollback_pin.title")
                body: panel.tf("daemon_rollback_pin.body", [panel.rollbackPinDigest])
            }
            MenuRowButton {
                Layout.fillWidth: true
                symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
                title: panel.t("daemon_rollback_pin.resume")
                onClicked: panel.call(panel.poller, "resumeAutomaticDaemonUpdates")
            }
        }

        StatusPanelSeparator { visible: panel.showsIdentityMigration }
        ColumnLayout {
            objectName: "daemonIdentityMigrationSection"
            visible: panel.showsIdentityMigration
            Layout.fillWidth: true
            spacing: 0
            RecoverySectionHeader {
                symbol: "person.badge.key.fill"
                tint: VovevTheme.statusErr
                title: panel.t("daemon_identity_migration.title")
                body: panel.t("daemon_identity_migration.body")
            }
            // No Accessibility permission to ask for on Linux: the request row is not offered.
            MenuRowButton {
                Layout.fillWidth: true
                symbol: "folder"
                title: panel.t("daemon_identity_migration.reveal")
                onClicked: StatusPanelModel.revealInFileManager(StatusPanelModel.daemonBin())
            }
            MenuRowButton {
                Layout.fillWidth: true
                symbol: "xmark"
                title: panel.t("daemon_identity_migration.dismiss")
                // The poller keeps the dismissal across launches.
                onClicked: panel.poller.daemonIdentityMigrationDismissed = true
            }
        }

        // Permissions an update took away. The permissions the daemon names
        // (Accessibility, Screen Recording) have no settings pane on Linux, so
        // the section only says so.
        StatusPanelSeparator { visible: panel.permissionLost.length > 0 }
        RecoverySectionHeader {
            objectName: "permissionLossRecoverySection"
            visible: panel.permissionLost.length > 0
            warningLine: true
            symbol: "exclamationmark.triangle.fill"
            title: panel.t("permission_loss.title")
            body: panel.t("permission_loss.body")
        }

        StatusPanelSeparator { visible: panel.showsFdaNeeded }
        ColumnLayout {
            objectName: "fdaNeededSection"
            visible: panel.showsFdaNeeded
            Layout.fillWidth: true
            spacing: 0
            RecoverySectionHeader {
                warningLine: true
                symbol: "exclamationmark.triangle.fill"
                title: panel.t("fda_needed.title")
                body: panel.t("fda_needed.body")
            }
            MenuRowButton {
                Layout.fillWidth: true
                symbol: "xmark"
                title: panel.t("fda_needed.dismiss")
                onClicked: panel.call(panel.poller, "dismissFdaNeeded")
            }
        }

        // --- 1: daemon controls ---------------------------------------------------
        StatusPanelSeparator {}
        ColumnLayout {
            objectName: "primaryControls"
            Layout.fillWidth: true
            spacing: 0
            MenuRowButton {
                objectName: "restartDaemonRow"
                Layout.fillWidth: true
                visible: panel.fresh && panel.running
                symbol: "arrow.clockwise"
                title: panel.t("Restart Daemon")
                onClicked: panel.call(panel.poller, "cleanRestartDaemon")
            }
            MenuRowButton {
                objectName: "startDaemonRow"
                Layout.fillWidth: true
                visible: panel.fresh && !panel.running && panel.paired
                symbol: "play.circle"; tint: VovevTheme.running
                title: panel.t("Start Daemon")
                onClicked: panel.call(panel.poller, "startDaemon")
            }
            // The tool that keeps this computer from being ready.
            StatusPanelTmuxRows {
                Layout.fillWidth: true
                visible: panel.status.preflightBlocked && !(panel.poller && panel.poller.hasTmux)
                tmuxSetup: panel.tmuxSetup
                amberColor: panel.amberColor
            }
            MenuRowButton {
                objectName: "getAgentRow"
                Layout.fillWidth: true
                visible: panel.status.preflightBlocked && !!(panel.poller && panel.poller.hasTmux)
                    && !(panel.poller && panel.poller.hasAgentBinary)
                symbol: "arrow.down.circle"; tint: panel.amberColor
                title: panel.t("Get Claude Code…")
                onClicked: StatusPanelModel.openWebPage(StatusPanelModel.agentSetupURL)
            }
            MenuRowButton {
                objectName: "stopDaemonRow"
                Layout.fillWidth: true
                visible: panel.fresh && panel.running
                symbol: "stop.circle"; tint: VovevTheme.statusErr
                title: panel.t("Stop Daemon")
                onClicked: panel.call(panel.poller, "stopDaemon")
            }
            MenuRowButton {
                objectName: "pairingRow"
                Layout.fillWidth: true
                symbol: "key.horizontal"
                title: panel.t(panel.paired ? "Re-pair with Code…" : "Pair with Code…")
                onClicked: panel.call(panel.poller, "showPairDialog")
            }
            MenuRowButton {
                objectName: "liveTerminalRow"
                Layout.fillWidth: true
                visible: panel.fresh && panel.running
                symbol: "terminal"
                title: panel.t("Live Terminal")
                trailingText: panel.poller && panel.poller.hasAgentRunning ? panel.t("active") : ""
                trailingColor: VovevTheme.running
                onClicked: {
                    StatusPanelModel.showSurface("terminal-viewer")
                    Qt.callLater(panel.dismissRequested)
                }
            }
        }

        // --- 2: help --------------------------------------------------------------
        StatusPanelSeparator {}
        MenuRowButton {
            objectName: "helpRow"
            Layout.fillWidth: true
            symbol: "questionmark.circle"
            title: panel.t("Help & Setup Guide")
            onClicked: {
                if (panel.poller && typeof panel.poller.quickstartURL === "function")
                    StatusPanelModel.openWebPage(String(panel.poller.quickstartURL()))
            }
        }

        // --- 3: switches ----------------------------------------------------------
        StatusPanelSeparator {}
        StatusPanelSwitchRow {
            objectName: "agentPermissionsRow"
            Layout.fillWidth: true
            on: panel.agentPermissions ? panel.agentPermissions.isEnabled : false
            symbol: on ? "bolt.shield" : "bolt.shield.fill"
            title: panel.t("macos.menu_content.non_blocking_agents")
            subtitle: panel.t(on ? "macos.menu_content.non_blocking_agents.enabled"
                                 : "macos.menu_content.non_blocking_agents.disabled")
            onFlipRequested: panel.call(panel.agentPermissions, "toggle")
        }
        StatusPanelSwitchRow {
            objectName: "crashReportingRow"
            Layout.fillWidth: true
            on: panel.crashReporting ? panel.crashReporting.isEnabled : false
            symbol: on ? "exclamationmark.triangle" : "exclamationmark.triangle.fill"
            title: panel.t("Share Crash Reports")
            subtitle: panel.t("macos.menu_content.crash_reporting.privacy")
            saveError: panel.crashReporting ? panel.crashReporting.saveError : ""
            onFlipRequested: panel.call(panel.crashReporting, "toggle")
        }
        StatusPanelSwitchRow {
            objectName: "activityRecordingRow"
            Layout.fillWidth: true
            on: panel.activityRecording ? panel.activityRecording.isEnabled : false
            symbol: on ? "chart.bar" : "chart.bar.fill"
            title: panel.t("Record Activity")
            subtitle: panel.t("macos.menu_content.activity_recording.privacy")
            saveError: panel.activityRecording ? panel.activityRecording.saveError : ""
            onFlipRequested: panel.call(panel.activityRecording, "toggle")
        }

        // --- 4: open at launch ----------------------------------------------------
        StatusPanelSeparator {}
        MenuPopoverRow {
            objectName: "windowLaunchRow"
            Layout.fillWidth: true
            readonly property bool on: panel.windowLaunchSettings ? panel.windowLaunchSettings.isEnabled : false
            icon: on ? "macwindow" : "macwindow.badge.plus"
            tint: on ? VovevTheme.accent : VovevTheme.iconMuted
            title: panel.t("macos.window_launch_section.open_window_on_launch")
            Switch {
                objectName: "windowLaunchSwitch"
                checked: panel.windowLaunchSettings ? panel.windowLaunchSettings.isEnabled : false
                onToggled: panel.windowLaunchSettings.isEnabled = checked
            }
        }

        // --- 5: updates (once a check has a result) -------------------------------
        StatusPanelSeparator { visible: panel.updateKind !== "" }
        StatusPanelUpdateSection {
            objectName: "updateSection"
            Layout.fillWidth: true
            visible: panel.updateKind !== ""
            updateChecker: panel.updateChecker
            installer: panel.installer
        }

        // --- 6: relay ---------------------------------------------------------------
        StatusPanelSeparator {}
        Item {
            id: relayRow
            objectName: "relay-section-readonly"
            Layout.fillWidth: true
            implicitHeight: relayContent.implicitHeight
            MenuPopoverRow {
                id: relayContent
                anchors.fill: parent
                icon: "network"
                title: panel.relaySettings ? panel.relaySettings.host : ""
                subtitle: panel.latencyText
            }
            // Alt+click, or the context menu, for a custom relay.
            MouseArea {
                id: relayMouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                ToolTip.visible: containsMouse
                ToolTip.delay: 600
                ToolTip.text: panel.t("macos.menu_content.picks_the_fastest_relay_automatically_click_for_custom")
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        relayMenu.popup()
                    else if (mouse.modifiers & Qt.AltModifier)
                        panel.call(panel.poller, "showCustomURLDialog")
                }
            }
            Menu {
                id: relayMenu
                MenuItem {
                    objectName: "customRelayMenuItem"
                    text: panel.t("macos.menu_content.custom_relay")
                    onTriggered: panel.call(panel.poller, "showCustomURLDialog")
                }
            }
        }

        // --- 7: language and quit ---------------------------------------------------
        StatusPanelSeparator {}
        MenuPopoverRow {
            objectName: "languageRow"
            Layout.fillWidth: true
            icon: "globe"
            title: panel.t("Language")
            ComboBox {
                objectName: "languagePicker"
                implicitWidth: 130
                model: LanguageManager.choices
                textRole: "name"
                valueRole: "code"
                font: FontScale.footnote
                onActivated: LanguageManager.language = currentValue
                // Bound once the entries exist, so the choice shows from the start.
                Component.onCompleted: currentIndex = Qt.binding(() => indexOfValue(LanguageManager.language))
            }
        }
        StatusPanelSeparator {}
        MenuRowButton {
            objectName: "quitRow"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            enabled: !quitFlow.isStoppingForQuit
            symbol: "eject"
            title: (LanguageManager.language, StatusPanelModel.quitTitle())
            subtitle: panel.t("menu.quit.daemonNote")
            onClicked: quitFlow.start()
        }
    }
}
