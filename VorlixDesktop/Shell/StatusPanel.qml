import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Account
import Vorlix.Supervision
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

    // Everything the panel reads and does, handed over by the host.
    required property StatusPanelModel model
    readonly property StatusPoller poller: model.poller

    // Asks the host to close the panel (after the Live Terminal row).
    signal dismissRequested()

    readonly property bool isStoppingForQuit: model.quitFlow.isStoppingForQuit
    readonly property color amberColor: VovevTheme.statusWarn
    readonly property color statusColor: statusDot.color


    // Each time the panel is shown: the first-run guidance, the account check
    // and a fresh poll; it opens at its top, the keyboard on its first control.
    function shown() {
        model.shown()
        scroller.contentY = 0
        KeyboardFocus.takeFirst(column)
    }

    // A row the keyboard was on went (Stop Daemon gave way to Start Daemon):
    // its successor takes the keyboard, not the window.
    Connections {
        target: panel.model
        function onChanged() { Qt.callLater(panel.handOn) }
    }
    function handOn() { KeyboardFocus.handOn(primaryScope) }

    Connections {
        target: panel.poller.pairing
        function onShouldShowPairChecklistChanged() { panel.model.openPairChecklistIfAsked() }
    }

    VovevBackdrop {}

    // Taller than the space it is given (recovery sections on a small
    // screen), the panel scrolls.
    Flickable {
        id: scroller
        objectName: "statusPanelScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: ScrollBar {
            objectName: "statusPanelScrollBar"
            Accessible.name: qsTr("tray.status_panel")
            policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        readonly property FocusScrollFollower focusFollower: FocusScrollFollower { flickable: scroller }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            // --- header -----------------------------------------------------------
            ColumnLayout {
                id: header
                objectName: "statusPanelHeader"
                readonly property bool showsBuildRow: panel.model.isLocalBuild && panel.model.buildSHA !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: showsBuildRow ? 3 : 0
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: qsTr("Vorlix")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.menuHeader
                        color: VovevTheme.textPrimary
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "localBadge"
                        visible: panel.model.isLocalBuild
                        text: qsTr("macos.menu_content.local")
                        textFormat: Text.PlainText
                        font.pixelSize: FontScale.badge.pixelSize
                        font.bold: true
                        color: "white"
                        leftPadding: 7; rightPadding: 7; topPadding: 2; bottomPadding: 2
                        background: Rectangle { color: VovevTheme.statusErr }
                    }
                    Label {
                        objectName: "versionChip"
                        visible: panel.model.version !== ""
                        text: panel.model.isLocalBuild ? panel.model.version : panel.model.versionLabel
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
                        text: panel.model.buildSHA
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font.family: FontScale.mono.family
                        font.pixelSize: FontScale.mono.pixelSize
                        font.weight: Font.DemiBold
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        visible: panel.model.buildTime !== ""
                        text: panel.model.formattedBuildTime
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.mono
                        color: VovevTheme.textMuted
                    }
                }
                // The signed-in account, or the check under way.
                RowLayout {
                    objectName: "menu-account-identity"
                    Accessible.role: Accessible.Grouping
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    visible: panel.model.accountSession.identityState === AccountSession.Validated
                    spacing: 4
                    SymbolIcon { name: "person.crop.circle"; font: FontScale.caption; color: VovevTheme.iconMuted }
                    Text {
                        text: qsTr("macos.menu_content.account")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                    Text {
                        Layout.fillWidth: true
                        text: panel.model.accountSession.identityEmail !== ""
                            ? panel.model.accountSession.identityEmail : panel.model.accountSession.identityName
                        textFormat: Text.PlainText
                        Accessible.name: text
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font: FontScale.captionSemibold
                        color: VovevTheme.textPrimary
                    }
                }
                RowLayout {
                    objectName: "menu-account-checking"
                    Accessible.role: Accessible.Grouping
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    visible: panel.model.accountSession.identityState === AccountSession.Checking
                    spacing: 4
                    ProgressSpinner { implicitWidth: 12; implicitHeight: 12; running: parent.visible }
                    Text {
                        text: qsTr("macos.menu_content.checking_account")
                        textFormat: Text.PlainText
                        Accessible.name: text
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
                        StatusToneDot {
                            id: statusDot
                            objectName: "statusDot"
                            tone: panel.model.status.tone
                        }
                        Text {
                            objectName: "statusLabel"
                            Layout.fillWidth: true
                            text: qsTr(panel.model.status.label)
                            textFormat: Text.PlainText
                            Accessible.name: text
                            // Whole in every language: it wraps.
                            wrapMode: Text.Wrap
                            font: FontScale.menuRowEmphasis
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            objectName: "statusPid"
                            visible: panel.model.showsPid
                            text: "PID " + panel.poller.pid
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.mono
                            color: VovevTheme.textMuted
                        }
                        ProgressSpinner {
                            visible: panel.model.showsPreflightBusy
                            running: visible
                            implicitWidth: 16; implicitHeight: 16
                        }
                        Rectangle {
                            objectName: "phoneBadge"
                            visible: panel.model.showsPhoneBadge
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
                        text: panel.model.status.detail === "" ? ""
                            : panel.model.status.detailArgument !== ""
                                ? LanguageManager.fill(qsTr(panel.model.status.detail), [panel.model.status.detailArgument])
                                : qsTr(panel.model.status.detail)
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.menuRow
                        color: VovevTheme.textMuted
                    }
                }
            }

            // --- recovery sections -------------------------------------------------
            StatusPanelSeparator { visible: panel.model.showsProvisionFailure }
            ColumnLayout {
                objectName: "daemonProvisionFailureSection"
                visible: panel.model.showsProvisionFailure
                Layout.fillWidth: true
                spacing: 0
                RecoverySectionHeader {
                    symbol: "exclamationmark.octagon.fill"
                    tint: VovevTheme.statusErr
                    title: qsTr(panel.model.provisionFailureTitleKey)
                    body: (panel.model.provisionFailureReasonKey === "" ? ""
                           : qsTr(panel.model.provisionFailureReasonKey) + "\n") + qsTr("daemon_provision_failure.body")
                }
                MenuRowButton {
                    Layout.fillWidth: true
                    symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
                    title: qsTr("Restart Daemon")
                    onClicked: panel.poller.cleanRestartDaemon()
                }
                MenuRowButton {
                    Layout.fillWidth: true
                    symbol: "arrow.down.circle"
                    title: qsTr("daemon_provision_failure.download")
                    onClicked: panel.model.openDownloadPage()
                }
            }

            StatusPanelSeparator { visible: panel.model.showsRollbackPin }
            ColumnLayout {
                objectName: "daemonRollbackPinSection"
                visible: panel.model.showsRollbackPin
                Layout.fillWidth: true
                spacing: 0
                RecoverySectionHeader {
                    symbol: "pin.fill"
                    tint: VovevTheme.reconnecting
                    title: qsTr("daemon_rollback_pin.title")
                    body: LanguageManager.fill(qsTr("daemon_rollback_pin.body"), [panel.poller.daemonRollbackPinDigest])
                }
                MenuRowButton {
                    Layout.fillWidth: true
                    symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
                    title: qsTr("daemon_rollback_pin.resume")
                    onClicked: panel.poller.resumeAutomaticDaemonUpdates()
                }
            }

            StatusPanelSeparator { visible: panel.model.showsIdentityMigration }
            ColumnLayout {
                objectName: "daemonIdentityMigrationSection"
                visible: panel.model.showsIdentityMigration
                Layout.fillWidth: true
                spacing: 0
                RecoverySectionHeader {
                    symbol: "person.badge.key.fill"
                    tint: VovevTheme.statusErr
                    title: qsTr("daemon_identity_migration.title")
                    body: qsTr("daemon_identity_migration.body")
                }
                // No Accessibility permission to ask for on Linux: the request row is not offered.
                MenuRowButton {
                    Layout.fillWidth: true
                    symbol: "folder"
                    title: qsTr("daemon_identity_migration.reveal")
                    onClicked: panel.model.revealDaemonBinary()
                }
                MenuRowButton {
                    Layout.fillWidth: true
                    symbol: "xmark"
                    title: qsTr("daemon_identity_migration.dismiss")
                    // The poller keeps the dismissal across launches.
                    onClicked: panel.poller.markers.identityMigrationDismissed = true
                }
            }

            // Permissions an update took away. The permissions the daemon names
            // (Accessibility, Screen Recording) have no settings pane on Linux, so
            // the section only says so.
            StatusPanelSeparator { visible: panel.model.showsPermissionLoss }
            RecoverySectionHeader {
                objectName: "permissionLossRecoverySection"
                visible: panel.model.showsPermissionLoss
                warningLine: true
                symbol: "exclamationmark.triangle.fill"
                title: qsTr("permission_loss.title")
                body: qsTr("permission_loss.body")
            }

            StatusPanelSeparator { visible: panel.model.showsFdaNeeded }
            ColumnLayout {
                objectName: "fdaNeededSection"
                visible: panel.model.showsFdaNeeded
                Layout.fillWidth: true
                spacing: 0
                RecoverySectionHeader {
                    warningLine: true
                    symbol: "exclamationmark.triangle.fill"
                    title: qsTr("fda_needed.title")
                    body: qsTr("fda_needed.body")
                }
                MenuRowButton {
                    Layout.fillWidth: true
                    symbol: "xmark"
                    title: qsTr("fda_needed.dismiss")
                    onClicked: panel.poller.markers.dismissFdaNeeded()
                }
            }

            // --- 1: daemon controls ---------------------------------------------------
            StatusPanelSeparator {}
            FocusScope {
                id: primaryScope
                Layout.fillWidth: true
                implicitHeight: primaryControls.implicitHeight
                ColumnLayout {
                    id: primaryControls
                    objectName: "primaryControls"
                    width: parent.width
                    spacing: 0
                    MenuRowButton {
                        objectName: "restartDaemonRow"
                        Layout.fillWidth: true
                        visible: panel.model.showsDaemonControls
                        symbol: "arrow.clockwise"
                        title: qsTr("Restart Daemon")
                        onClicked: panel.poller.cleanRestartDaemon()
                    }
                    MenuRowButton {
                        objectName: "startDaemonRow"
                        Layout.fillWidth: true
                        visible: panel.model.showsStartRow
                        symbol: "play.circle"; tint: VovevTheme.running
                        title: qsTr("Start Daemon")
                        onClicked: panel.poller.startDaemon()
                    }
                    // The tool that keeps this computer from being ready.
                    StatusPanelTmuxRows {
                        Layout.fillWidth: true
                        visible: panel.model.showsTmuxRows
                        model: panel.model
                        amberColor: panel.amberColor
                    }
                    MenuRowButton {
                        objectName: "getAgentRow"
                        Layout.fillWidth: true
                        visible: panel.model.showsGetAgentRow
                        symbol: "arrow.down.circle"; tint: panel.amberColor
                        title: qsTr("Get Claude Code…")
                        onClicked: panel.model.openAgentSetupPage()
                    }
                    MenuRowButton {
                        objectName: "stopDaemonRow"
                        Layout.fillWidth: true
                        visible: panel.model.showsDaemonControls
                        symbol: "stop.circle"; tint: VovevTheme.statusErr
                        title: qsTr("Stop Daemon")
                        onClicked: panel.poller.stopDaemon()
                    }
                    MenuRowButton {
                        objectName: "pairingRow"
                        Layout.fillWidth: true
                        symbol: "key.horizontal"
                        title: qsTr(panel.model.pairingRowTitleKey)
                        onClicked: panel.poller.pairing.showPairDialog()
                    }
                    MenuRowButton {
                        objectName: "liveTerminalRow"
                        Layout.fillWidth: true
                        visible: panel.model.showsDaemonControls
                        symbol: "terminal"
                        title: qsTr("Live Terminal")
                        trailingText: panel.poller.hasAgentRunning ? qsTr("active") : ""
                        trailingColor: VovevTheme.running
                        onClicked: {
                            panel.model.showSurface("terminal-viewer")
                            Qt.callLater(panel.dismissRequested)
                        }
                    }
                }
            }

            // --- 2: help --------------------------------------------------------------
            StatusPanelSeparator {}
            MenuRowButton {
                objectName: "helpRow"
                Layout.fillWidth: true
                symbol: "questionmark.circle"
                title: qsTr("Help & Setup Guide")
                onClicked: panel.model.openHelpPage()
            }

            // --- 3: switches ----------------------------------------------------------
            StatusPanelSeparator {}
            StatusPanelSwitchRow {
                objectName: "agentPermissionsRow"
                Layout.fillWidth: true
                on: panel.model.agentPermissions.isEnabled
                symbol: on ? "bolt.shield" : "bolt.shield.fill"
                title: qsTr("macos.menu_content.non_blocking_agents")
                subtitle: qsTr(on ? "macos.menu_content.non_blocking_agents.enabled"
                                     : "macos.menu_content.non_blocking_agents.disabled")
                saveError: panel.model.agentPermissions.actionOutcome.text
                onFlipRequested: panel.model.agentPermissions.toggle()
            }
            StatusPanelSwitchRow {
                objectName: "crashReportingRow"
                Layout.fillWidth: true
                on: panel.model.crashReporting.isEnabled
                symbol: on ? "exclamationmark.triangle" : "exclamationmark.triangle.fill"
                title: qsTr("Share Crash Reports")
                subtitle: qsTr("macos.menu_content.crash_reporting.privacy")
                saveError: panel.model.crashReporting.saveError
                onFlipRequested: panel.model.crashReporting.toggle()
            }
            StatusPanelSwitchRow {
                objectName: "activityRecordingRow"
                Layout.fillWidth: true
                on: panel.model.activityRecording.isEnabled
                symbol: on ? "chart.bar" : "chart.bar.fill"
                title: qsTr("Record Activity")
                subtitle: qsTr("macos.menu_content.activity_recording.privacy")
                saveError: panel.model.activityRecording.saveError
                onFlipRequested: panel.model.activityRecording.toggle()
            }

            // --- 4: open at launch ----------------------------------------------------
            StatusPanelSeparator {}
            MenuPopoverRow {
                objectName: "windowLaunchRow"
                Layout.fillWidth: true
                readonly property bool on: panel.model.windowLaunchSettings.isEnabled
                icon: on ? "macwindow" : "macwindow.badge.plus"
                tint: on ? VovevTheme.accent : VovevTheme.iconMuted
                title: qsTr("macos.window_launch_section.open_window_on_launch")
                GlassSwitch {
                    id: windowLaunchSwitch
                    objectName: "windowLaunchSwitch"
                    checked: panel.model.windowLaunchSettings.isEnabled
                    Accessible.name: qsTr("macos.window_launch_section.open_window_on_launch")
                    Accessible.onToggleAction: { windowLaunchSwitch.toggle(); windowLaunchSwitch.toggled() }
                    Accessible.onPressAction: { windowLaunchSwitch.toggle(); windowLaunchSwitch.toggled() }
                    onToggled: panel.model.windowLaunchSettings.isEnabled = checked
                }
            }

            // --- 5: updates (once a check has a result) -------------------------------
            StatusPanelSeparator { visible: panel.model.showsUpdateSection }
            StatusPanelUpdateSection {
                objectName: "updateSection"
                Layout.fillWidth: true
                visible: panel.model.showsUpdateSection
                model: panel.model
            }

            // --- 6: relay ---------------------------------------------------------------
            StatusPanelSeparator {}
            // Alt+click, or the context menu, for a custom relay; by keyboard
            // Return, Space or the menu key opens the menu, Alt+Return the dialog.
            Item {
                id: relayRow
                objectName: "relay-section-readonly"
                Accessible.role: Accessible.Button
                Accessible.name: panel.model.relaySettings.host
                // What the keys do; the pointer's way is the tooltip's.
                Accessible.description: [panel.model.latencyText,
                    qsTr("macos.menu_content.picks_the_fastest_relay_automatically_keys_for_custom"),
                    AccessibleIdentifiers.describe(objectName)].filter(part => part !== "").join(", ")
                Accessible.onPressAction: openMenu()
                Layout.fillWidth: true
                implicitHeight: relayContent.implicitHeight
                activeFocusOnTab: true
                function openMenu() { relayMenu.popup(relayRow, 12, relayRow.height) }
                Keys.onPressed: event => {
                    switch (event.key) {
                    case Qt.Key_Return:
                    case Qt.Key_Enter:
                        if (event.modifiers & Qt.AltModifier)
                            panel.poller.pairing.showCustomURLDialog()
                        else
                            openMenu()
                        break
                    case Qt.Key_Space:
                    case Qt.Key_Menu:
                        openMenu()
                        break
                    case Qt.Key_F10:
                        if (!(event.modifiers & Qt.ShiftModifier))
                            return
                        openMenu()
                        break
                    default:
                        return
                    }
                    event.accepted = true
                }
                MenuPopoverRow {
                    id: relayContent
                    anchors.fill: parent
                    textsAccessible: false
                    icon: "network"
                    title: panel.model.relaySettings.host
                    subtitle: panel.model.latencyText
                }
                FocusRing { shown: relayRow.activeFocus }
                MouseArea {
                    id: relayMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    ToolTip.visible: containsMouse
                    ToolTip.delay: 600
                    ToolTip.text: qsTr("macos.menu_content.picks_the_fastest_relay_automatically_click_for_custom")
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton)
                            relayMenu.popup()
                        else if (mouse.modifiers & Qt.AltModifier)
                            panel.poller.pairing.showCustomURLDialog()
                    }
                }
                VorlixMenu {
                    id: relayMenu
                    title: qsTr("macos.menu_content.custom_relay")
                    MenuItem {
                        objectName: "customRelayMenuItem"
                        Accessible.onPressAction: clicked()
                        text: qsTr("macos.menu_content.custom_relay")
                        onTriggered: panel.poller.pairing.showCustomURLDialog()
                    }
                }
            }

            // --- 7: language and quit ---------------------------------------------------
            StatusPanelSeparator {}
            MenuPopoverRow {
                objectName: "languageRow"
                Layout.fillWidth: true
                icon: "globe"
                title: qsTr("Language")
                GlassComboBox {
                    objectName: "languagePicker"
                    Accessible.name: qsTr("Language")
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
                enabled: !panel.model.quitFlow.isStoppingForQuit
                symbol: "eject"
                title: (LanguageManager.language, panel.model.quitTitle())
                subtitle: qsTr("menu.quit.daemonNote")
                onClicked: panel.model.quitFlow.start()
            }
        }
    }
}
