import QtQuick
import QtTest
import Vorlix.Shell

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown
    visible: true
    width: 1040
    height: 660

    Component { id: viewComponent; MainWindowView { anchors.fill: parent } }
    Component { id: pageLoader; Loader { asynchronous: false } }

    function test_contentHasRailAndLiveTerminal() {
        const view = createTemporaryObject(viewComponent, testCase)
        verify(view !== null)
        verify(findChild(view, "surfaceLauncherRail") !== null)
        verify(findChild(view, "liveTerminalLayer") !== null)
    }

    // Every page the registry declares loads from its area's module.
    function test_everyPageLoads() {
        verify(MainWindowRouter.pageIds.length > 10)
        for (const id of MainWindowRouter.pageIds) {
            const loader = createTemporaryObject(pageLoader, testCase, { source: MainWindowRouter.pageSource(id) })
            compare(loader.status, Loader.Ready, id)
            loader.destroy()
        }
        // Views open a page by its name.
        MainWindowRouter.show(Surface.Inbox)
        compare(MainWindowRouter.selectedSurface, "inbox")
    }
}
