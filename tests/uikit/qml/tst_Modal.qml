import QtQuick
import QtTest
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "Modal"
    width: 500
    height: 400
    visible: true
    when: windowShown

    Component {
        id: modalComponent
        Item {
            id: page
            property alias modal: modal
            property int dismissals: 0
            anchors.fill: parent
            VorlixModal {
                id: modal
                onDismissed: { page.dismissals++; modal.presented = false; modal.item = undefined }
                content: Rectangle {
                    objectName: "dialog"
                    implicitWidth: 200
                    implicitHeight: 120
                    color: "white"
                    property var shownItem: modal.item
                }
            }
        }
    }

    function test_outsideTapOffStillClosesOnEscape() {
        const page = createTemporaryObject(modalComponent, testCase)
        page.modal.dismissOnOutsideTap = false
        page.modal.presented = true
        tryVerify(() => page.modal.visible)
        mouseClick(page, 10, 10)
        compare(page.dismissals, 0)
        keyClick(Qt.Key_Escape)
        compare(page.dismissals, 1)
        verify(!page.modal.shown)
    }

    function test_outsideTapClosesButInsideDoesNot() {
        const page = createTemporaryObject(modalComponent, testCase)
        page.modal.presented = true
        tryVerify(() => page.modal.visible)
        // The dialog sits centred: a click inside it keeps it open.
        mouseClick(page, page.width / 2, page.height / 2)
        compare(page.dismissals, 0)
        mouseClick(page, 10, 10)
        compare(page.dismissals, 1)
    }

    function test_itemSwapKeepsTheBackdrop() {
        const page = createTemporaryObject(modalComponent, testCase)
        page.modal.item = { name: "first" }
        tryVerify(() => page.modal.visible)
        const backdrop = page.modal.children[0]
        tryCompare(backdrop, "opacity", 1)
        page.modal.item = { name: "second" }
        compare(backdrop.opacity, 1)
        compare(backdrop.dialogItem.shownItem.name, "second")
        page.modal.item = undefined
        verify(!page.modal.shown)
        tryVerify(() => !page.modal.visible)
    }
}
