import QtQuick
import QtQuick.Controls.Basic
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

    // What dialogs hold: a field among buttons, or buttons alone.
    Component {
        id: fieldDialog
        Column {
            GlassButton { objectName: "paste"; text: "Paste" }
            TextField { objectName: "field"; width: 160 }
            GlassButton { objectName: "ok"; text: "OK" }
        }
    }
    Component {
        id: buttonsDialog
        Column {
            GlassButton { objectName: "ok"; text: "OK" }
            GlassButton { objectName: "cancel"; text: "Cancel" }
        }
    }
    Component {
        id: sheetComponent
        WindowSheet {}
    }
    Component {
        id: keyboardPage
        Item {
            property alias modal: modal
            anchors.fill: parent
            GlassButton { objectName: "pageButton"; text: "Page" }
            VorlixModal { id: modal; onDismissed: modal.presented = false }
        }
    }
    Component {
        id: alertComponent
        WindowAlert { title: "Remove the team?"; buttons: ["Remove", "Cancel"] }
    }

    // Every dialog takes the keyboard as it opens: on its field, or else on
    // its first button; typed text goes there at once.
    function test_aDialogTakesTheKeyboardOnItsFirstFieldOrButton_data() {
        return [
            { tag: "modal with a field", host: "modal", content: fieldDialog, focused: "field" },
            { tag: "modal with buttons", host: "modal", content: buttonsDialog, focused: "ok" },
            { tag: "sheet with a field", host: "sheet", content: fieldDialog, focused: "field" },
            { tag: "sheet with buttons", host: "sheet", content: buttonsDialog, focused: "ok" },
        ]
    }
    function test_aDialogTakesTheKeyboardOnItsFirstFieldOrButton(data) {
        const page = createTemporaryObject(keyboardPage, testCase)
        page.children[0].forceActiveFocus()
        if (data.host === "modal") {
            page.modal.content = data.content
            page.modal.presented = true
        } else {
            createTemporaryObject(sheetComponent, testCase, { content: data.content })
        }
        tryVerify(() => testCase.Window.activeFocusItem !== null
                  && testCase.Window.activeFocusItem.objectName === data.focused, 2000)
        if (data.focused === "field") {
            keyClick(Qt.Key_A)
            compare(testCase.Window.activeFocusItem.text, "a")
        }
    }

    // An alert over the window: the keyboard on its default button.
    function test_anAlertTakesTheKeyboardOnItsDefaultButton() {
        const alert = createTemporaryObject(alertComponent, testCase)
        alert.present()
        const onDefault = () => testCase.Window.activeFocusItem !== null
                  && testCase.Window.activeFocusItem.objectName === "alertButton0"
        // Taken down whatever it shows, so no sheet outlives the test.
        for (let look = 0; look < 40 && !onDefault(); ++look)
            wait(50)
        const focused = onDefault()
        alert.dismiss()
        verify(focused)
    }
}
