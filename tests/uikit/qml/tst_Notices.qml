import QtQuick
import QtQuick.Layouts
import QtTest
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "Notices"
    width: 500
    height: 400
    visible: true
    when: windowShown

    Component { id: toastComponent; VorlixToast { text: "Saved" } }
    Component { id: bannerComponent; StatusBanner { width: 300; message: "One line" } }
    SignalSpy { id: announced; target: AccessibilityAnnouncer; signalName: "announced" }
    SignalSpy { id: dismissedSpy; signalName: "dismissed" }

    function child(root, name) {
        if (root.objectName === name)
            return root
        const kids = root.children !== undefined ? root.children : []
        for (let i = 0; i < kids.length; ++i) {
            const found = child(kids[i], name)
            if (found)
                return found
        }
        if (root.contentItem && root.contentItem !== root) {
            const found = child(root.contentItem, name)
            if (found)
                return found
        }
        return null
    }

    function test_toastButtonNeedsTitleAndAction() {
        const none = createTemporaryObject(toastComponent, testCase)
        verify(!child(none, "toastAction").visible)
        const titleOnly = createTemporaryObject(toastComponent, testCase, { actionTitle: "Undo" })
        verify(!child(titleOnly, "toastAction").visible)
        const actionOnly = createTemporaryObject(toastComponent, testCase, { action: function() {} })
        verify(!child(actionOnly, "toastAction").visible)
        let ran = 0
        const both = createTemporaryObject(toastComponent, testCase,
                                           { actionTitle: "Undo", action: function() { ++ran } })
        const button = child(both, "toastAction")
        verify(button.visible)
        compare(button.text, "Undo")
        mouseClick(button)
        compare(ran, 1)
    }

    function test_errorToastColoursAndLinkAction() {
        const toast = createTemporaryObject(toastComponent, testCase,
                                            { tone: Tone.Error, actionTitle: "Retry", action: function() {} })
        verify(Qt.colorEqual(child(toast, "toastText").color, toast.VovevTheme.statusErr))
        verify(Qt.colorEqual(child(toast, "toastAction").textColor, toast.VovevTheme.accent))
        compare(toast.objectName, "vorlix-toast")
        compare(child(toast, "toastText").textFormat, Text.PlainText)
    }

    function test_toastAnnouncesOnceWithItsText() {
        announced.clear()
        const toast = createTemporaryObject(toastComponent, testCase, { text: "Pairing approved" })
        compare(announced.count, 1)
        compare(announced.signalArguments[0][0], "Pairing approved")
        compare(announced.signalArguments[0][1], 90)
        toast.text = "Something else"
        compare(announced.count, 1)
    }

    function test_bannerToneAndGrowth() {
        const warning = createTemporaryObject(bannerComponent, testCase, { tone: Tone.Warn })
        const tone = warning.VovevTheme.statusWarn
        verify(Qt.colorEqual(child(warning, "bannerIcon").color, tone))
        verify(Math.abs(warning.color.a - 0.1) < 0.01)
        verify(Math.abs(warning.border.color.a - 0.35) < 0.01, "border " + warning.border.color)
        verify(Qt.colorEqual(Qt.rgba(warning.color.r, warning.color.g, warning.color.b, 1), tone))
        verify(Qt.colorEqual(child(warning, "bannerMessage").color, warning.VovevTheme.textPrimary))
        compare(warning.radius, 0)
        const oneLine = warning.implicitHeight
        warning.message = "A much longer message that cannot possibly fit on one line of a three hundred point banner, so it wraps."
        verify(warning.implicitHeight > oneLine + 10)
        const icon = child(warning, "bannerIcon")
        const message = child(warning, "bannerMessage")
        compare(icon.y, message.y)
        const error = createTemporaryObject(bannerComponent, testCase, { tone: Tone.Error })
        verify(Qt.colorEqual(child(error, "bannerIcon").color, error.VovevTheme.statusErr))
    }

    // A tone's colour follows the scheme when it changes after the banner is made.
    function test_bannerToneFollowsTheScheme() {
        const banner = createTemporaryObject(bannerComponent, testCase, { tone: Tone.Warn })
        banner.VovevTheme.scheme = VovevTheme.Light
        verify(Qt.colorEqual(child(banner, "bannerIcon").color, banner.VovevTheme.statusWarn))
        banner.VovevTheme.scheme = VovevTheme.Dark
        verify(banner.VovevTheme.dark)
        verify(Qt.colorEqual(child(banner, "bannerIcon").color, banner.VovevTheme.statusWarn),
               child(banner, "bannerIcon").color + " for " + banner.VovevTheme.statusWarn)
    }

    // A tone added without its colour would fall back to another tone's.
    function test_everyToneHasAColourOfItsOwn() {
        const tones = [Tone.Muted, Tone.Accent, Tone.Ok, Tone.Warn, Tone.Error, Tone.Info, Tone.Running,
                       Tone.Reconnecting, Tone.Orange]
        const seen = []
        for (const tone of tones) {
            const colour = testCase.VovevTheme.tone(tone)
            verify(colour.a > 0, "tone " + tone)
            for (const other of seen)
                verify(testCase.VovevTheme.dark || !Qt.colorEqual(other, colour), "tone " + tone)
            seen.push(colour)
        }
    }

    function test_bannerDismissesOnlyWhenNamed() {
        const plain = createTemporaryObject(bannerComponent, testCase, { tone: Tone.Ok })
        verify(!child(plain, "bannerDismiss").visible)
        const closable = createTemporaryObject(bannerComponent, testCase, { tone: Tone.Ok, dismissName: "Dismiss" })
        const button = child(closable, "bannerDismiss")
        verify(button.visible)
        const message = child(closable, "bannerMessage")
        verify(message.x + message.width <= button.x)
        dismissedSpy.target = closable
        mouseClick(button)
        compare(dismissedSpy.count, 1)
    }
}
