import QtQuick
import QtTest
import VorlixTest
import Vorlix.Shell
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "Rail"
    when: windowShown
    visible: true
    width: 400
    height: 700

    Component {
        id: railComponent
        SurfaceLauncherRail {
            height: 700
            selectedSurfaceID: "terminal-viewer"
        }
    }
    SignalSpy { id: selectedSpy; signalName: "selected" }
    Component {
        id: wallpaperRail
        SurfaceLauncherRail {
            height: 700
            selectedSurfaceID: "inbox"
            WallpaperEnvironment.active: true
            VovevTheme.scheme: VovevTheme.Light
        }
    }

    Component {
        id: darkWallpaperRail
        SurfaceLauncherRail {
            height: 700
            selectedSurfaceID: "inbox"
            WallpaperEnvironment.active: true
            VovevTheme.scheme: VovevTheme.Dark
        }
    }

    function buttons(rail) {
        const found = []
        const ids = ["terminal-viewer", "crew-control", "account-board", "inbox", "local-servers", "activity",
                     "devices", "skills", "settings", "setup-status"]
        for (const id of ids) {
            const b = findChild(rail, "railButton-" + id)
            verify(b !== null, id)
            found.push(b)
        }
        return found
    }

    function test_tenButtonsInTableOrder() {
        const rail = createTemporaryObject(railComponent, testCase)
        waitForItemPolished(findChild(rail, "railColumn"))
        const all = buttons(rail)
        for (let i = 1; i < all.length; ++i)
            verify(all[i].mapToItem(rail, 0, 0).y > all[i - 1].mapToItem(rail, 0, 0).y)
        // The divider sits between Settings and the setup button.
        const divider = findChild(rail, "railDivider")
        const dy = divider.mapToItem(rail, 0, 0).y
        verify(dy > all[8].mapToItem(rail, 0, 0).y && dy < all[9].mapToItem(rail, 0, 0).y)
        compare(rail.implicitWidth, 56)
    }

    function test_currentFollowsSelection_data() {
        return [
            { tag: "inbox", id: "inbox", current: 1 },
            { tag: "pushed page", id: "sign-in", current: 0 },
            { tag: "no row", id: "my-macs", current: 0 },
        ]
    }
    function test_currentFollowsSelection(data) {
        const rail = createTemporaryObject(railComponent, testCase, { selectedSurfaceID: data.id })
        let current = 0
        for (const b of buttons(rail))
            if (b.isCurrent) ++current
        compare(current, data.current)
    }

    function test_clickReportsSurfaceWithoutNavigating() {
        const rail = createTemporaryObject(railComponent, testCase)
        waitForItemPolished(findChild(rail, "railColumn"))
        selectedSpy.target = rail
        selectedSpy.clear()
        const devices = findChild(rail, "railButton-devices")
        mouseClick(devices)
        compare(selectedSpy.count, 1)
        compare(selectedSpy.signalArguments[0][0].id, "devices")
        compare(rail.selectedSurfaceID, "terminal-viewer")
    }

    function test_tooltipShowsLinuxShortcut() {
        const rail = createTemporaryObject(railComponent, testCase)
        waitForItemPolished(findChild(rail, "railColumn"))
        compare(findChild(rail, "railButton-crew-control").tooltipText, "Agent Team  (Ctrl+Shift+1)")
        compare(findChild(rail, "railButton-terminal-viewer").tooltipText, "Live Terminal  (Ctrl+Shift+0)")
    }

    function test_fillsFollowWallpaperMode() {
        const plain = createTemporaryObject(railComponent, testCase, { selectedSurfaceID: "inbox" })
        compare(findChild(plain, "railButton-inbox").fillColor.a.toFixed(2), "0.22")
        verify(!plain.zeroFillOnWallpaper)
        // In the light scheme the rail over a wallpaper is a near-opaque wash:
        // its buttons take the plain look, so muted icons read on it.
        const light = createTemporaryObject(wallpaperRail, testCase)
        const current = findChild(light, "railButton-inbox")
        compare(current.fillColor.a.toFixed(2), "0.22")
        const idle = findChild(light, "railButton-devices")
        compare(idle.fillColor.a, 0)
        compare(idle.restingIconColor, idle.VovevTheme.iconMuted)
        const dark = createTemporaryObject(darkWallpaperRail, testCase)
        compare(findChild(dark, "railButton-inbox").fillColor.a.toFixed(2), "0.34")
        compare(findChild(dark, "railButton-devices").restingIconColor, dark.VovevTheme.textMutedOnWallpaper)
    }

    // In a window too low for all of them, Tab brings every button of the
    // rail into sight, the last ones included.
    function test_lowRailReachesEveryButton() {
        Fixture.signIn()
        const rail = createTemporaryObject(sessionRail, testCase, { offersStatusPanel: true, height: 300 })
        waitForItemPolished(findChild(rail, "railColumn"))
        const names = buttons(rail).map(b => b.objectName).concat(["railSignOutButton", "railStatusPanelButton"])
        for (const name of names) {
            const button = findChild(rail, name)
            button.forceActiveFocus(Qt.TabFocusReason)
            const top = button.mapToItem(rail, 0, 0).y
            verify(top >= 0 && top + button.height <= rail.height, name + " at " + top)
        }
    }

    Component {
        id: sessionRail
        SurfaceLauncherRail {
            height: 700
            selectedSurfaceID: "terminal-viewer"
            session: Fixture.session
        }
    }

    function test_signOutOnlyWhileSignedIn() {
        Fixture.signOut()
        const rail = createTemporaryObject(sessionRail, testCase)
        verify(!findChild(rail, "railSignOutButton").visible)
        verify(!findChild(rail, "railSignOutDivider").visible)
        Fixture.signIn()
        waitForItemPolished(findChild(rail, "railColumn"))
        const button = findChild(rail, "railSignOutButton")
        verify(button.visible)
        verify(findChild(rail, "railSignOutDivider").visible)
        const setup = findChild(rail, "railButton-setup-status")
        verify(button.mapToItem(rail, 0, 0).y > setup.mapToItem(rail, 0, 0).y)
    }

    // Tab walks every button of the rail in order, each shows that it has the
    // keyboard (a pointer press does not), reads its shortcut to assistive
    // technologies, and Return presses it as Space does.
    function test_keyboardWalksTheRail() {
        Fixture.signIn()
        const rail = createTemporaryObject(sessionRail, testCase, { offersStatusPanel: true })
        waitForItemPolished(findChild(rail, "railColumn"))
        const expected = buttons(rail).map(b => b.objectName).concat(["railSignOutButton", "railStatusPanelButton"])
        const first = findChild(rail, expected[0])
        mouseClick(first)
        verify(!findChild(first, "focusRing").visible, "a pointer press left a ring")
        first.forceActiveFocus(Qt.TabFocusReason)
        const walked = []
        for (const name of expected) {
            const focused = first.Window.activeFocusItem
            walked.push(focused ? focused.objectName : "")
            if (focused && focused.objectName === name)
                verify(findChild(focused, "focusRing").visible, name)
            keyClick(Qt.Key_Tab)
        }
        compare(walked, expected)

        compare(findChild(rail, "railButton-crew-control").Accessible.description, "Ctrl+Shift+1")
        compare(findChild(rail, "railButton-terminal-viewer").Accessible.description, "Ctrl+Shift+0")
        selectedSpy.target = rail
        selectedSpy.clear()
        const devices = findChild(rail, "railButton-devices")
        devices.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(selectedSpy.count, 2)
        compare(selectedSpy.signalArguments[0][0].id, "devices")
    }
}
