import QtQuick
import QtTest
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "GlassButton"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component { id: buttonComponent; GlassButton { x: 40; y: 40; text: "Restart Daemon" } }
    Component { id: linkComponent; GlassLinkButton { x: 40; y: 120; text: "Open the board" } }

    function fillOf(button) { return button.background.color }
    function borderOf(button) { return button.background.children[0].border.color }
    function sameColor(a, b) { return Qt.colorEqual(a, b) }
    function outside() { mouseMove(testCase, 5, 5) }

    function test_quietRestHoverPressRelease() {
        const button = createTemporaryObject(buttonComponent, testCase)
        outside()
        tryVerify(() => sameColor(fillOf(button), button.VovevTheme.hoverFill))
        verify(sameColor(borderOf(button), button.VovevTheme.hairline))

        mouseMove(button, 10, 5)
        tryVerify(() => button.hovered)
        tryVerify(() => sameColor(fillOf(button), button.VovevTheme.pressedFill))

        mousePress(button, 10, 5)
        tryVerify(() => sameColor(fillOf(button), VovevColor.opacity(button.VovevTheme.accent, 0.22)))
        tryVerify(() => sameColor(borderOf(button), VovevColor.opacity(button.VovevTheme.accent, 0.45)))

        mouseRelease(button, 10, 5)
        tryVerify(() => sameColor(fillOf(button), button.VovevTheme.pressedFill))
        outside()
        tryVerify(() => sameColor(fillOf(button), button.VovevTheme.hoverFill))
    }

    // Tab onto a button changes what it draws; a pointer press does not.
    function test_keyboardFocusShows_data() {
        return [
            { tag: "quiet", props: {} },
            { tag: "prominent", props: { kind: GlassButtonStyle.Prominent } },
            { tag: "compact", props: { compact: true } },
            { tag: "icon row control", props: { rowControl: GlassButtonStyle.IconRowControl, iconName: "trash" } },
        ]
    }
    function test_keyboardFocusShows(data) {
        const button = createTemporaryObject(buttonComponent, testCase, data.props)
        const settled = () => !button.hovered && !button.pressed && sameColor(fillOf(button), button.fillColor)
        outside()
        tryVerify(settled)
        const rest = grabImage(button)
        mouseClick(button, 10, 5)
        outside()
        tryVerify(settled)
        verify(!button.visualFocus)
        verify(rest.equals(grabImage(button)), "a pointer press left a mark")
        button.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(() => button.visualFocus)
        verify(!rest.equals(grabImage(button)), "no change on keyboard focus")
        button.focus = false
        tryVerify(() => !button.visualFocus)
        verify(rest.equals(grabImage(button)), "focus left a mark")
    }

    // Return and Enter press a focused button as Space does; never a disabled one.
    function test_keysPressAFocusedButton_data() {
        return [
            { tag: "space", key: Qt.Key_Space, enabled: true, clicks: 1 },
            { tag: "return", key: Qt.Key_Return, enabled: true, clicks: 1 },
            { tag: "enter", key: Qt.Key_Enter, enabled: true, clicks: 1 },
            { tag: "return on a disabled button", key: Qt.Key_Return, enabled: false, clicks: 0 },
        ]
    }
    function test_keysPressAFocusedButton(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { enabled: data.enabled })
        let clicks = 0
        button.clicked.connect(() => ++clicks)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(clicks, data.clicks)
    }

    Component {
        id: ownReturnComponent
        GlassButton {
            property int own: 0
            text: "Send"
            Keys.onReturnPressed: ++own
        }
    }
    // A place that gives Return its own meaning keeps it, with no press besides.
    function test_ownReturnMeaningWins() {
        const button = createTemporaryObject(ownReturnComponent, testCase)
        let clicks = 0
        button.clicked.connect(() => ++clicks)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(button.own, 1)
        compare(clicks, 0)
    }

    function test_disabledProminentNeverChanges() {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { kind: GlassButtonStyle.Prominent, enabled: false })
        let clicks = 0
        button.clicked.connect(() => ++clicks)
        tryVerify(() => sameColor(fillOf(button), button.VovevTheme.hoverFill))
        verify(sameColor(button.foregroundColor, button.VovevTheme.textMuted))
        verify(sameColor(borderOf(button), "transparent"))
        mouseMove(button, 10, 5)
        mouseClick(button, 10, 5)
        wait(50)
        verify(sameColor(fillOf(button), button.VovevTheme.hoverFill))
        compare(clicks, 0)
    }

    function test_disabledQuietHoverKeepsRestFill() {
        const button = createTemporaryObject(buttonComponent, testCase, { enabled: false })
        mouseMove(button, 10, 5)
        wait(50)
        verify(sameColor(fillOf(button), button.VovevTheme.hoverFill))
    }

    function test_prominentIsAccentAndFollowsTheTheme() {
        const button = createTemporaryObject(buttonComponent, testCase, { kind: GlassButtonStyle.Prominent })
        // The accent as the scheme draws it (darkened in the light one so its text reads).
        tryVerify(() => sameColor(fillOf(button), button.VovevTheme.accent))
        verify(sameColor(button.foregroundColor, button.VovevTheme.base))
        const first = String(fillOf(button))
        const before = ThemeManager.colorTheme
        ThemeManager.colorTheme = before === "coral" ? "sage" : "coral"
        tryVerify(() => String(fillOf(button)) !== first && sameColor(fillOf(button), button.VovevTheme.accent))
        ThemeManager.colorTheme = before
    }

    // An icon-only button's symbol reads on its fill: its darkest (light) or
    // brightest (dark) ink stands 3:1 or more from the fill around it, thin
    // strokes included.
    function luminance(r, g, b) {
        const lin = c => { const v = c / 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
    }
    function test_iconSymbolReads_data() {
        return [ { tag: "trash", icon: "trash" }, { tag: "gearshape", icon: "gearshape" } ]
    }
    function test_iconSymbolReads(data) {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { rowControl: GlassButtonStyle.IconRowControl, iconName: data.icon })
        outside()
        tryVerify(() => !button.hovered && sameColor(fillOf(button), button.fillColor))
        const image = grabImage(button)
        const under = luminance(image.red(4, 4), image.green(4, 4), image.blue(4, 4))
        let best = 1
        for (let y = 6; y < image.height - 6; ++y) {
            for (let x = 6; x < image.width - 6; ++x) {
                const l = luminance(image.red(x, y), image.green(x, y), image.blue(x, y))
                best = Math.max(best, (Math.max(l, under) + 0.05) / (Math.min(l, under) + 0.05))
            }
        }
        verify(best >= 3, data.icon + " reads at " + best.toFixed(2) + ":1")
    }

    function test_sizes() {
        const plain = createTemporaryObject(buttonComponent, testCase)
        compare(plain.leftPadding, 12)
        compare(plain.topPadding, 6)
        const compact = createTemporaryObject(buttonComponent, testCase, { compact: true })
        compare(compact.leftPadding, 6)
        compare(compact.topPadding, 3)
        compare(compact.font.pixelSize, 10)
        compare(compact.font.weight, Font.DemiBold)
        const icon = createTemporaryObject(buttonComponent, testCase,
                                           { compact: true, rowControl: GlassButtonStyle.IconRowControl, iconName: "gearshape" })
        compare(icon.width, 28)
        compare(icon.height, 28)
        const text = createTemporaryObject(buttonComponent, testCase,
                                           { rowControl: GlassButtonStyle.TextRowControl, text: "Open" })
        text.font.pixelSize = 22
        compare(text.height, 28)
        compare(text.leftPadding, 12)
        compare(plain.background.radius, 0)
    }

    function test_linkUnderlinesOnlyWhenEnabledAndHovered() {
        const link = createTemporaryObject(linkComponent, testCase)
        verify(sameColor(link.textColor, link.VovevTheme.accent))
        mouseMove(link, 5, 5)
        tryVerify(() => link.underlined)
        verify(sameColor(link.textColor, link.VovevTheme.accent))
        outside()
        tryVerify(() => !link.underlined)
        link.enabled = false
        mouseMove(link, 5, 5)
        wait(50)
        verify(!link.underlined)
        verify(sameColor(link.textColor, link.VovevTheme.textMuted))
    }
}
