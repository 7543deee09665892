import QtQuick
import QtTest
import Vorlix.Shell

// The status panel's sections and rows per state of the stores it is handed.
TestCase {
    id: testCase
    name: "StatusPanel"
    when: windowShown
    visible: true
    width: 300
    height: 1400

    Component {
        id: fakePoller
        QtObject {
            property bool daemonStatusFresh: true
            property bool isRunning: false
            property var pid: null
            property bool isPaired: false
            property bool isActivelyServing: false
            property bool hasTmux: true
            property bool hasAgentBinary: true
            property bool hasAgentRunning: false
            property bool preflightChecked: true
            property string daemonProvisionFailure: ""
            property string daemonRollbackPinDigest: ""
            property bool daemonIdentityMigrationNeeded: false
            property bool daemonIdentityMigrationDismissed: false
            property var daemonAccessibilityGranted: null
            property var permissionLostOnUpdate: []
            property var fdaNeeded: null
            property bool fdaNeededDismissed: false
            property int fdaDismissals: 0
            property int customRelayDialogs: 0
            function dismissFdaNeeded() { ++fdaDismissals; fdaNeededDismissed = true }
            function showCustomURLDialog() { ++customRelayDialogs }
        }
    }
    Component {
        id: fakeUpdateChecker
        QtObject {
            property var result: ({ kind: "" })
            property int checks: 0
            function check() { ++checks }
        }
    }
    Component {
        id: fakeInstaller
        QtObject {
            property var state: ({ kind: "idle" })
            property var progressFraction: null
            property bool isPermsError: false
            property int resets: 0
            function reset() { ++resets; state = { kind: "idle" } }
            function install(skipConfirm) {}
            function restartToFinishUpdate() {}
        }
    }
    Component {
        id: panelComponent
        StatusPanel { width: 300 }
    }

    function makePanel(pollerValues, extra) {
        const poller = createTemporaryObject(fakePoller, testCase, pollerValues || {})
        const props = Object.assign({ poller: poller }, extra || {})
        const panel = createTemporaryObject(panelComponent, testCase, props)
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
        const panel = makePanel({ daemonProvisionFailure: data.failure, isRunning: data.running,
                                  daemonStatusFresh: data.fresh })
        compare(shown(panel, "daemonProvisionFailureSection"), data.shows)
        if (data.shows) {
            const section = findChild(panel, "daemonProvisionFailureSection")
            compare(section.children[0].title, data.title)
        }
    }

    function test_rollbackPinShowsTheWholeDigest() {
        const digest = "9f2c4e7a1b3d5f60718293a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4"
        const panel = makePanel({ daemonRollbackPinDigest: digest })
        verify(shown(panel, "daemonRollbackPinSection"))
        verify(findChild(panel, "daemonRollbackPinSection").children[0].body.indexOf(digest) >= 0)
        verify(!shown(makePanel({}), "daemonRollbackPinSection"))
    }

    function test_identityMigration_data() {
        return [
            { tag: "unknown grant", granted: null, dismissed: false, shows: true },
            { tag: "not granted", granted: false, dismissed: false, shows: true },
            { tag: "granted", granted: true, dismissed: false, shows: false },
            { tag: "dismissed", granted: null, dismissed: true, shows: false },
        ]
    }
    function test_identityMigration(data) {
        const panel = makePanel({ daemonIdentityMigrationNeeded: true, daemonAccessibilityGranted: data.granted,
                                  daemonIdentityMigrationDismissed: data.dismissed })
        compare(shown(panel, "daemonIdentityMigrationSection"), data.shows)
    }

    function test_permissionLossAndFullDiskAccess() {
        const panel = makePanel({ permissionLostOnUpdate: ["somethingElse"],
                                  fdaNeeded: { paneId: "%1", path: "/x", ts: 1 } })
        verify(shown(panel, "permissionLossRecoverySection"))
        verify(shown(panel, "fdaNeededSection"))
        const section = findChild(panel, "fdaNeededSection")
        const dismiss = section.children[1]
        mouseClick(dismiss)
        compare(panel.poller.fdaDismissals, 1)
        tryCompare(section, "visible", false)
        verify(!shown(makePanel({}), "permissionLossRecoverySection"))
    }

    function test_daemonRows_data() {
        return [
            { tag: "stale", values: { daemonStatusFresh: false, isRunning: true, isPaired: true },
              restart: false, start: false, stop: false, live: false, pair: "Re-pair with Code…" },
            { tag: "running", values: { isRunning: true, isPaired: true, hasAgentRunning: true },
              restart: true, start: false, stop: true, live: true, pair: "Re-pair with Code…" },
            { tag: "stopped, paired", values: { isPaired: true },
              restart: false, start: true, stop: false, live: false, pair: "Re-pair with Code…" },
            { tag: "stopped, not paired", values: {},
              restart: false, start: false, stop: false, live: false, pair: "Pair with Code…" },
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
            { tag: "no tmux", values: { isRunning: true, hasTmux: false, hasAgentBinary: false },
              tmux: true, agent: false },
            { tag: "no agent", values: { isRunning: true, hasAgentBinary: false }, tmux: false, agent: true },
            { tag: "ready", values: { isRunning: true }, tmux: false, agent: false },
            { tag: "agent running", values: { isRunning: true, hasTmux: false, hasAgentRunning: true },
              tmux: false, agent: false },
            // Freshness is not looked at.
            { tag: "stale, no tmux", values: { daemonStatusFresh: false, isRunning: true, hasTmux: false },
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
        const panel = makePanel({ isRunning: true, pid: 4242 })
        compare(findChild(panel, "statusLabel").text, "Ready: start an agent in tmux")
        verify(!shown(panel, "statusDetail"))
        compare(findChild(panel, "statusPid").text, "PID 4242")
        const stale = makePanel({ daemonStatusFresh: false, isRunning: true, pid: 4242 })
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
        const checker = createTemporaryObject(fakeUpdateChecker, testCase, { result: data.result })
        const installer = createTemporaryObject(fakeInstaller, testCase, { state: data.install })
        const panel = makePanel({}, { updateChecker: checker, installer: installer })
        compare(shown(panel, "updateSection"), data.section)
        if (!data.section)
            return
        verify(shown(panel, data.row))
        if (data.title !== undefined)
            compare(findChild(panel, data.row).title, data.title)
        // "Check for Updates" is always there and resets the installer first.
        const check = findChild(panel, "checkForUpdatesRow")
        verify(check.visible && check.enabled)
        mouseClick(check)
        compare(installer.resets, 1)
        compare(checker.checks, 1)
    }

    function test_failedInstallOffersTheFixOnlyForPermissions() {
        const checker = createTemporaryObject(fakeUpdateChecker, testCase,
                                              { result: { kind: "updateAvailable", version: "1.2", build: 43 } })
        const installer = createTemporaryObject(fakeInstaller, testCase,
                                                { state: { kind: "failed", output: "chown needed" }, isPermsError: true })
        const panel = makePanel({}, { updateChecker: checker, installer: installer })
        verify(shown(panel, "copyFixRow"))
        installer.isPermsError = false
        verify(!shown(panel, "copyFixRow"))
    }

    function test_relayRowOffersCustomRelay() {
        const panel = makePanel({})
        const row = findChild(panel, "relay-section-readonly")
        mouseClick(row)
        compare(panel.poller.customRelayDialogs, 0)
        mouseClick(row, row.width / 2, row.height / 2, Qt.LeftButton, Qt.AltModifier)
        compare(panel.poller.customRelayDialogs, 1)
        mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
        const item = findChild(panel, "customRelayMenuItem")
        tryCompare(item, "visible", true)
        mouseClick(item)
        compare(panel.poller.customRelayDialogs, 2)
    }

    Component {
        id: fakeTmuxSetup
        QtObject {
            property var state: ({ kind: "failed", message: "brew exited with status 1" })
            property var calls: []
            function resetToIdle() { calls = calls.concat(["resetToIdle"]); state = { kind: "idle" } }
            function refresh() { calls = calls.concat(["refresh"]) }
            function setup() { calls = calls.concat(["setup"]) }
        }
    }

    // "Try Again" goes back to idle before it looks again and sets up anew.
    function test_tmuxTryAgain() {
        const tmux = createTemporaryObject(fakeTmuxSetup, testCase)
        const panel = makePanel({ isRunning: true, hasTmux: false }, { tmuxSetup: tmux })
        const rows = findChild(panel, "tmuxSetupRows")
        verify(rows.visible)
        compare(rows.children[0].title, "brew exited with status 1")
        mouseClick(rows.children[2])
        compare(tmux.calls, ["resetToIdle", "refresh", "setup"])
    }
}
