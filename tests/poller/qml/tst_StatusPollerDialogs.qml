import QtQuick
import QtTest
import Vorlix.Supervision

// The pairing-code and custom-relay dialogs the poller asks for, and the
// answers they hand back.
TestCase {
    id: testCase
    name: "StatusPollerDialogs"
    when: windowShown
    visible: true
    width: 600
    height: 500

    QtObject {
        id: fake
        signal pairDialogRequested()
        signal customURLDialogRequested(string prefill)
        property var codes: []
        property var relays: []
        property int resets: 0
        function submitPairCode(text) { codes.push(text) }
        function submitCustomRelay(text) { relays.push(text) }
        function resetRelayToAutomatic() { ++resets }
    }

    StatusPollerDialogs {
        id: dialogs
        poller: fake
    }

    function panel() { return dialogs.view.dialogItem }
    function button(index) { return findChild(panel(), "inputButton" + index) }

    function init() {
        fake.codes = []
        fake.relays = []
        fake.resets = 0
    }

    function test_pairDialogHandsBackTheTypedCode() {
        fake.pairDialogRequested()
        verify(dialogs.showing)
        compare(findChild(panel(), "inputTitle").textFormat, Text.PlainText)
        compare(findChild(panel(), "inputField").placeholderText, "ABCD EFGH")
        panel().text = " abcd efgh "
        mouseClick(button(0))
        verify(!dialogs.showing)
        compare(fake.codes, [" abcd efgh "])
    }

    function test_cancelHandsBackNothing() {
        fake.pairDialogRequested()
        panel().text = "ABCD EFGH"
        mouseClick(button(1))
        verify(!dialogs.showing)
        compare(fake.codes, [])
    }

    function test_customRelayDialog() {
        fake.customURLDialogRequested("https://relay.example.test")
        verify(dialogs.showing)
        compare(panel().text, "https://relay.example.test")
        compare(panel().buttons.length, 3)
        compare(panel().buttons[1], "Reset to automatic")
        mouseClick(button(1))
        compare(fake.resets, 1)
        compare(fake.relays, [])

        fake.customURLDialogRequested("")
        panel().text = "self-hosted.example.test"
        mouseClick(button(0))
        compare(fake.relays, ["self-hosted.example.test"])
        verify(!dialogs.showing)
    }
}
