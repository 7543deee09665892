import QtQuick
import QtTest
import Vorlix.Shell

TestCase {
    id: testCase
    name: "MainWindowView"
    when: windowShown
    visible: true
    width: 1040
    height: 660

    Component {
        id: viewComponent
        MainWindowView { anchors.fill: parent }
    }

    function cleanup() {
        MainWindowRouter.returnPath = []
        MainWindowRouter.selectedSurface = "terminal-viewer"
    }

    function test_terminalLayerStaysAlive() {
        const view = createTemporaryObject(viewComponent, testCase)
        const terminal = findChild(view, "liveTerminalLayer")
        verify(terminal.enabled)
        compare(findChild(view, "pageLayer").item, null)
        MainWindowRouter.present("inbox")
        // The same terminal item, now inert and transparent.
        compare(findChild(view, "liveTerminalLayer"), terminal)
        verify(!terminal.enabled)
        compare(terminal.opacity, 0)
        // Nor read by assistive technologies.
        verify(!terminal.visible)
        const page = findChild(view, "pageLayer").item
        verify(page !== null)
        compare(page.objectName, "page-inbox")
        MainWindowRouter.present("terminal-viewer")
        compare(findChild(view, "liveTerminalLayer"), terminal)
        verify(terminal.enabled)
    }

    function test_railSelectsThroughRouter() {
        const view = createTemporaryObject(viewComponent, testCase)
        mouseClick(findChild(view, "railButton-settings"))
        compare(MainWindowRouter.selectedSurface, "settings")
        verify(findChild(view, "railButton-settings").isCurrent)
    }

    function test_pushedPageHeaderAndEscape() {
        const view = createTemporaryObject(viewComponent, testCase)
        MainWindowRouter.present("devices")
        let header = findChild(findChild(view, "pageLayer").item, "pushedSurfaceHeader")
        verify(!header.visible)
        keyClick(Qt.Key_Escape)
        compare(MainWindowRouter.selectedSurface, "devices")
        MainWindowRouter.present("sign-in")
        header = findChild(findChild(view, "pageLayer").item, "pushedSurfaceHeader")
        verify(header.visible)
        compare(findChild(header, "pushed-page-back").text, "Devices")
        keyClick(Qt.Key_Escape)
        compare(MainWindowRouter.selectedSurface, "devices")
    }

    function test_backButton() {
        const view = createTemporaryObject(viewComponent, testCase)
        MainWindowRouter.present("settings")
        MainWindowRouter.present("pair-qr-admission")
        const back = findChild(findChild(view, "pageLayer").item, "pushed-page-back")
        compare(back.text, "Settings")
        // The header has just appeared: the click waits until the page is laid out under it.
        waitForItemPolished(findChild(findChild(view, "pageLayer").item, "pushedSurfaceHeader").parent)
        mouseClick(back)
        compare(MainWindowRouter.selectedSurface, "settings")
    }

    function test_everySurfaceShowsItsPlaceholder() {
        const view = createTemporaryObject(viewComponent, testCase)
        const all = MainWindowRouter.allSurfaces
        for (let i = 0; i < all.rowCount(); ++i) {
            const row = all.at(i)
            if (row.id === "terminal-viewer")
                continue
            MainWindowRouter.present(row.id)
            const page = findChild(view, "pageLayer").item
            const state = findChild(page, "surfaceEmptyState")
            // A surface whose page is built shows it instead of the placeholder.
            const built = findChild(page, "areaPage")
            if (built !== null && built.status === Loader.Ready) {
                verify(!state.visible, row.id)
                continue
            }
            verify(state.visible, row.id)
            compare(findChild(page, "emptyStateTitle").text, row.title)
        }
    }

    function test_surfaceShortcuts() {
        const view = createTemporaryObject(viewComponent, testCase)
        keyClick(Qt.Key_3, Qt.ControlModifier | Qt.ShiftModifier)
        compare(MainWindowRouter.selectedSurface, "inbox")
        keyClick(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier)
        compare(MainWindowRouter.selectedSurface, "skills")
        // A bare Ctrl combination stays with the terminal.
        keyClick(Qt.Key_2, Qt.ControlModifier)
        compare(MainWindowRouter.selectedSurface, "skills")
        // The Live Terminal and the setup page have theirs, so the keyboard can always come back.
        keyClick(Qt.Key_G, Qt.ControlModifier | Qt.ShiftModifier)
        compare(MainWindowRouter.selectedSurface, "setup-status")
        keyClick(Qt.Key_0, Qt.ControlModifier | Qt.ShiftModifier)
        compare(MainWindowRouter.selectedSurface, "terminal-viewer")
        keyClick(Qt.Key_1, Qt.ControlModifier | Qt.ShiftModifier)
        compare(MainWindowRouter.selectedSurface, "crew-control")
    }

    SignalSpy {
        id: newTerminalRequests
        target: VorlixTerminalCommands
        signalName: "newTerminalRequested"
    }

    // Ctrl+Shift+T (Command-T under the key mapping) asks for a new terminal;
    // a bare Ctrl+T stays with the terminal.
    function test_newTerminalShortcut() {
        const view = createTemporaryObject(viewComponent, testCase)
        newTerminalRequests.clear()
        keyClick(Qt.Key_T, Qt.ControlModifier | Qt.ShiftModifier)
        compare(newTerminalRequests.count, 1)
        keyClick(Qt.Key_T, Qt.ControlModifier)
        compare(newTerminalRequests.count, 1)
    }

    // The status panel closed with Escape gives the keyboard back to where it was.
    function test_statusPanelEscapeReturnsFocus() {
        const view = createTemporaryObject(viewComponent, testCase)
        const opener = findChild(view, "railButton-inbox")
        opener.forceActiveFocus(Qt.TabFocusReason)
        view.statusPanelPopup.open()
        tryVerify(() => view.statusPanelPopup.opened)
        verify(!opener.activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.statusPanelPopup.visible)
        tryVerify(() => opener.activeFocus)
    }
}
