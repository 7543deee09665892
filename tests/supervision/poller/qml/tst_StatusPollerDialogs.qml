import QtQuick
import QtTest
import Vorlix.Supervision
import VorlixTest

// The pairing-code and custom-relay dialogs pairing asks for, the answers
// they hand back, and the supervisor's errors.
TestCase {
    id: testCase
    name: "StatusPollerDialogs"
    when: windowShown
    visible: true
    width: 600
    height: 500

    StatusPollerDialogs {
        id: dialogs
        pairing: Fixture.pairing
        poller: Fixture.poller
    }

    function panel() { return dialogs.view.dialogItem }
    function button(index) { return findChild(panel(), "inputButton" + index) }

    function test_pairDialogHandsBackTheTypedCode() {
        const before = Fixture.pairing.codes.length
        Fixture.pairing.showPairDialog()
        verify(dialogs.showing)
        compare(findChild(panel(), "inputTitle").textFormat, Text.PlainText)
        compare(findChild(panel(), "inputField").placeholderText, "ABCD EFGH")
        panel().text = " abcd efgh "
        mouseClick(button(0))
        verify(!dialogs.showing)
        compare(Fixture.pairing.codes.length, before + 1)
        compare(Fixture.pairing.codes[before], " abcd efgh ")
    }

    function test_cancelHandsBackNothing() {
        const before = Fixture.pairing.codes.length
        Fixture.pairing.showPairDialog()
        panel().text = "ABCD EFGH"
        mouseClick(button(1))
        verify(!dialogs.showing)
        compare(Fixture.pairing.codes.length, before)
    }

    function test_customRelayDialog() {
        Fixture.pairing.customURLDialogRequested("https://relay.example.test")
        verify(dialogs.showing)
        compare(panel().text, "https://relay.example.test")
        compare(panel().buttons.length, 3)
        compare(panel().buttons[1], "Reset to automatic")
        mouseClick(button(1))
        compare(Fixture.pairing.resets, 1)
        compare(Fixture.pairing.relays, [])

        Fixture.pairing.customURLDialogRequested("")
        panel().text = "self-hosted.example.test"
        mouseClick(button(0))
        compare(Fixture.pairing.relays, ["self-hosted.example.test"])
        verify(!dialogs.showing)
    }

    function test_errorsShowAsAlerts() {
        verify(!dialogs.showsError)
        Fixture.raiseError("Pairing failed.\n\n<b>not markup</b>")
        verify(dialogs.showsError)
        compare(dialogs.errorAlert.message, "Pairing failed.\n\n<b>not markup</b>")
        dialogs.errorAlert.dismiss()
        verify(!dialogs.showsError)
    }
}
