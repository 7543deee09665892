import QtQuick
import QtTest
import Vorlix.Shell

TestCase {
    name: "MainWindow"

    Component { id: windowComponent; MainWindow {} }

    function test_windowTitle() {
        const window = createTemporaryObject(windowComponent, null)
        verify(window !== null)
        compare(window.title, "Vorlix")
    }
}
