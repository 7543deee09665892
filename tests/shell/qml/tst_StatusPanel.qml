import QtQuick
import QtTest
import Vorlix.Maintenance
import Vorlix.Shell
import VorlixTest

// The status panel's sections and rows per state of the stores it is handed.
TestCase {
    id: testCase
    name: "StatusPanel"
    when: windowShown
    visible: true
    width: 300
    height: 1400

    Component {
        id: panelComponent
        StatusPanel { width: 300; model: Fixture.model }
    }

    // A fresh panel over the app's stores in the state the values name (see
    // the fixture's setDaemon); `extra` sets the rest first.
    function makePanel(values, extra) {
        Fixture.reset()
        if (extra)
            extra()
        Fixture.setDaemon(values || {})
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(panel !== null)
        return panel
    }
    function shown(panel, name) {
        const item = findChild(panel, name)
        verify(item !== null, name)
        return item.visible
    }

    function test_provisionFailure_data() {
        return [
            { tag: "rolled back, stopped", failure: "replacementRolledBack", running: false, fresh: true, shows: true,
              title: "Daemon update failed; the previous daemon was restored" },
            { tag: "live replace refused", failure: "liveReplaceRefused", running: false, fresh: true, shows: true,
              title: "Daemon update refused; the running daemon was kept" },
            { tag: "embedded missing", failure: "embeddedMissing", running: false, fresh: true, shows: true,
              title: "The daemon could not be set up" },
            { tag: "while running", failure: "embeddedMissing", running: true, fresh: true, shows: false },
            { tag: "stale status", failure: "embeddedMissing", running: false, fresh: false, shows: false },
            { tag: "sidecar sync", failure: "sidecarSyncFailed", running: false, fresh: true, shows: false },
            { tag: "test host refused", failure: "testHostRefused", running: false, fresh: true, shows: false },
            { tag: "redirected home", failure: "redirectedHomeRefused", running: false, fresh: true, shows: false },
        ]
    }
    function test_provisionFailure(data) {
        const panel = makePanel({ running: data.running, fresh: data.fresh },
                                () => Fixture.setProvisionFailure(data.failure))
        compare(shown(panel, "daemonProvisionFailureSection"), data.shows)
        if (data.shows) {
            const section = findChild(panel, "daemonProvisionFailureSection")
            compare(section.children[0].title, data.title)
        }
    }

    function test_rollbackPinShowsTheWholeDigest() {
        const digest = "9f2c4e7a1b3d5f60718293a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4"
        const panel = makePanel({}, () => Fixture.setRollbackPin(digest))
        verify(shown(panel, "daemonRollbackPinSection"))
        verify(findChild(panel, "daemonRollbackPinSection").children[0].body.indexOf(digest) >= 0)
        verify(!shown(makePanel({}), "daemonRollbackPinSection"))
    }

    function test_identityMigration_data() {
        return [
            { tag: "unknown grant", granted: "", dismissed: false, shows: true },
            { tag: "not granted", granted: "denied", dismissed: false, shows: true },
            { tag: "granted", granted: "granted", dismissed: false, shows: false },
            { tag: "dismissed", granted: "", dismissed: true, shows: false },
        ]
    }
    function test_identityMigration(data) {
        // A reported grant clears the stored flags, so the grant comes after them.
        const panel = makePanel({ running: true, accessibility: data.granted },
                                () => Fixture.setIdentityMigration(true, data.dismissed))
        compare(shown(panel, "daemonIdentityMigrationSection"), data.shows)
    }

    function test_permissionLossAndFullDiskAccess() {
        const panel = makePanel({}, () => { Fixture.setPermissionLost(["somethingElse"]); Fixture.setFdaNeeded(true) })
        verify(shown(panel, "permissionLossRecoverySection"))
        verify(shown(panel, "fdaNeededSection"))
        const section = findChild(panel, "fdaNeededSection")
        const dismiss = section.children[1]
        mouseClick(dismiss)
        verify(Fixture.poller.fdaNeededDismissed)
        tryCompare(section, "visible", false)
        verify(!shown(makePanel({}), "permissionLossRecoverySection"))
    }

    function test_daemonRows_data() {
        return [
            { tag: "stale", values: { fresh: false, running: true, paired: true },
              restart: false, start: false, stop: false, live: false, pair: "Re-pair with Code…" },
            { tag: "running", values: { running: true, paired: true, hasAgentRunning: true },
              restart: true, start: false, stop: true, live: true, pair: "Re-pair with Code…" },
            { tag: "stopped, paired", values: { paired: true },
              restart: false, start: true, stop: false, live: false, pair: "Re-pair with Code…" },
            { tag: "stopped, not paired: Start offered", values: {},
              restart: false, start: true, stop: false, live: false, pair: "Pair with Code…" },
        ]
    }
    function test_daemonRows(data) {
        const panel = makePanel(data.values)
        compare(shown(panel, "restartDaemonRow"), data.restart)
        compare(shown(panel, "startDaemonRow"), data.start)
        compare(shown(panel, "stopDaemonRow"), data.stop)
        compare(shown(panel, "liveTerminalRow"), data.live)
        compare(findChild(panel, "pairingRow").title, data.pair)
    }

    function test_missingTool_data() {
        return [
            { tag: "no tmux", values: { running: true, hasTmux: false, hasAgentBinary: false },
              tmux: true, agent: false },
            { tag: "no agent", values: { running: true, hasAgentBinary: false }, tmux: false, agent: true },
            { tag: "ready", values: { running: true }, tmux: false, agent: false },
            { tag: "agent running", values: { running: true, hasTmux: false, hasAgentRunning: true },
              tmux: false, agent: false },
            // Freshness is not looked at.
            { tag: "stale, no tmux", values: { fresh: false, running: true, hasTmux: false },
              tmux: true, agent: false },
        ]
    }
    function test_missingTool(data) {
        const panel = makePanel(data.values)
        compare(shown(panel, "tmuxSetupRows"), data.tmux)
        compare(shown(panel, "getAgentRow"), data.agent)
        if (data.tmux)
            verify(shown(panel, "setUpTmuxRow"))
    }

    function test_statusSection() {
        const panel = makePanel({ running: true, pid: 4242 })
        compare(findChild(panel, "statusLabel").text, "Ready: start an agent in tmux")
        verify(!shown(panel, "statusDetail"))
        compare(findChild(panel, "statusPid").text, "PID 4242")
        const stale = makePanel({ fresh: false, running: true, pid: 4242 })
        compare(findChild(stale, "statusLabel").text, "Checking…")
        compare(findChild(stale, "statusDetail").text, "Checking…")
        verify(!shown(stale, "statusPid"))
    }

    function test_updateSection_data() {
        return [
            { tag: "no result", result: { kind: "" }, install: { kind: "idle" }, section: false },
            { tag: "up to date", result: { kind: "upToDate", build: 42 }, install: { kind: "idle" }, section: true,
              row: "updateUpToDateRow", title: "Up to date (build 42)" },
            { tag: "failed, empty", result: { kind: "failed", message: "" }, install: { kind: "idle" }, section: true,
              row: "updateFailedRow", title: "The update check failed" },
            { tag: "failed, message", result: { kind: "failed", message: "catalog 503" }, install: { kind: "idle" },
              section: true, row: "updateFailedRow", title: "catalog 503" },
            { tag: "checking", result: { kind: "checking" }, install: { kind: "idle" }, section: true,
              row: "updateCheckingRow", title: "Checking…" },
            { tag: "pending restart", result: { kind: "pendingRestart" }, install: { kind: "idle" }, section: true,
              row: "updatePendingRestartRow", title: "Restart to finish updating Vorlix Desktop" },
            { tag: "available", result: { kind: "updateAvailable", version: "1.2", build: 43, dmgURL: "https://x" },
              install: { kind: "idle" }, section: true, row: "updateAvailableArea" },
            { tag: "available, installing", result: { kind: "updateAvailable", version: "1.2", build: 43 },
              install: { kind: "installing", progress: "" }, section: true, row: "installingRow" },
        ]
    }
    function test_updateSection(data) {
        const panel = makePanel({}, () => { Fixture.setUpdate(data.result); Fixture.setInstall(data.install) })
        compare(shown(panel, "updateSection"), data.section)
        if (!data.section)
            return
        verify(shown(panel, data.row))
        if (data.title !== undefined)
            compare(findChild(panel, data.row).title, data.title)
        // "Check for Updates" is always there and resets the installer first.
        const check = findChild(panel, "checkForUpdatesRow")
        verify(check.visible && check.enabled)
        Fixture.setInstall({ kind: "failed", output: "x" })
        mouseClick(check)
        compare(Fixture.installer.kind, UpdateInstaller.Idle)
        compare(Fixture.updateChecker.checks, 1)
    }

    // A copy a package manager installed is updated there: no "Download & Install".
    function test_packageManagerCopyIsUpdatedThere_data() {
        return [
            { tag: "under /opt", path: "/opt/vorlix/VorlixDesktop.AppImage", packaged: true },
            { tag: "under /usr", path: "/usr/lib/vorlix/VorlixDesktop.AppImage", packaged: true },
            { tag: "the user's copy", path: "/home/u/Applications/VorlixDesktop.AppImage", packaged: false },
        ]
    }
    function test_packageManagerCopyIsUpdatedThere(data) {
        const panel = makePanel({}, () => {
            Fixture.setAppImage(data.path)
            Fixture.setUpdate({ kind: "updateAvailable", version: "1.2", build: 43 })
        })
        compare(shown(panel, "updatePackageManagerRow"), data.packaged)
        compare(shown(panel, "updateDownloadInstallRow"), !data.packaged)
        if (data.packaged)
            compare(findChild(panel, "updatePackageManagerRow").title,
                    "Installed by your package manager: update Vorlix there.")
    }

    function test_failedInstallOffersTheFixOnlyForPermissions() {
        const panel = makePanel({}, () => {
            Fixture.setUpdate({ kind: "updateAvailable", version: "1.2", build: 43 })
            Fixture.setInstall({ kind: "failed", output: "chown needed" })
        })
        verify(shown(panel, "copyFixRow"))
        Fixture.setInstall({ kind: "failed", output: "the disk is full" })
        verify(!shown(panel, "copyFixRow"))
    }

    function test_relayRowOffersCustomRelay() {
        const panel = makePanel({})
        customRelayDialogs.clear()
        const row = findChild(panel, "relay-section-readonly")
        mouseClick(row)
        compare(customRelayDialogs.count, 0)
        mouseClick(row, row.width / 2, row.height / 2, Qt.LeftButton, Qt.AltModifier)
        compare(customRelayDialogs.count, 1)
        mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
        const item = findChild(panel, "customRelayMenuItem")
        tryCompare(item, "visible", true)
        mouseClick(item)
        compare(customRelayDialogs.count, 2)
    }

    // By keyboard: Return opens the relay menu, whose entry takes Down and
    // Return; Alt+Return asks for the dialog at once, as Alt+click does.
    function test_relayRowByKeyboard() {
        const panel = makePanel({})
        customRelayDialogs.clear()
        const row = findChild(panel, "relay-section-readonly")
        row.forceActiveFocus(Qt.TabFocusReason)
        verify(findChild(row, "focusRing").visible)
        keyClick(Qt.Key_Return)
        const item = findChild(panel, "customRelayMenuItem")
        tryCompare(item, "visible", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(customRelayDialogs.count, 1)
        tryCompare(item, "visible", false)
        row.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return, Qt.AltModifier)
        compare(customRelayDialogs.count, 2)
    }

    SignalSpy {
        id: customRelayDialogs
        target: Fixture.pairing
        signalName: "customURLDialogRequested"
    }

    // "Try Again" goes back to idle before it looks again and sets up anew.
    function test_tmuxTryAgain() {
        const panel = makePanel({ running: true, hasTmux: false },
                                () => Fixture.setTmuxFailure("apt-get exited with status 100"))
        const rows = findChild(panel, "tmuxSetupRows")
        verify(rows.visible)
        compare(rows.children[0].title, "apt-get exited with status 100")
        mouseClick(rows.children[2])
        compare(Fixture.tmuxSetup.calls, ["resetToIdle", "refresh", "setup"])
    }
}
