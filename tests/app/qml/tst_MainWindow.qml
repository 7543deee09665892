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

    function test_contentHasRailAndLiveTerminal() {
        const view = createTemporaryObject(viewComponent, testCase)
        verify(view !== null)
        verify(findChild(view, "surfaceLauncherRail") !== null)
        verify(findChild(view, "liveTerminalLayer") !== null)
    }
}
