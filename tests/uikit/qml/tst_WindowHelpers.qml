import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "WindowHelpers"
    width: 500
    height: 400
    visible: true
    when: windowShown

    Component {
        id: scrollers
        Item {
            anchors.fill: parent
            property alias probe: probe
            property alias near: near
            property alias far: far
            ListView {
                width: 100; height: 100; model: 50
                delegate: Text { text: index }
                ScrollBar.vertical: ScrollBar { id: near }
            }
            Item {
                x: 300
                Item {
                    ListView {
                        width: 100; height: 100; model: 50
                        delegate: Text { text: index }
                        ScrollBar.vertical: ScrollBar { id: far; policy: ScrollBar.AlwaysOn }
                    }
                }
            }
            ThinScrollerProbe { id: probe }
        }
    }
    SignalSpy { id: passSpy; signalName: "passFinished" }

    function test_probeThinsEveryScrollerOfTheWindow() {
        const holder = createTemporaryObject(scrollers, testCase)
        passSpy.target = holder.probe
        passSpy.clear()
        holder.probe.refresh()
        passSpy.wait(2000)
        verify(passSpy.signalArguments[passSpy.count - 1][0] >= 2)
        compare(holder.far.policy, ScrollBar.AsNeeded)
        compare(holder.far.contentItem.implicitWidth, 4)
        compare(holder.near.contentItem.implicitWidth, 4)
    }

    Component { id: alertComponent; WindowAlert { title: "Quit Vorlix?"; message: "Two agents are working."; buttons: ["Quit", "Cancel"] } }
    SignalSpy { id: completedSpy; signalName: "completed" }

    function findIn(root, name) {
        if (root.objectName === name)
            return root
        for (let i = 0; i < root.children.length; ++i) {
            const f = findIn(root.children[i], name)
            if (f)
                return f
        }
        return null
    }

    function test_alertAttachesToTheWindowAndReportsOnce() {
        const alert = createTemporaryObject(alertComponent, testCase)
        completedSpy.target = alert
        completedSpy.clear()
        alert.present()
        verify(alert.showing)
        verify(alert.host !== null)
        const sheet = findIn(alert.host.contentItem, "windowAlertSheet")
        verify(sheet !== null)
        // A second alert cannot attach to a window that already shows one.
        verify(WindowAttachedAlert.hostWindow() !== alert.host)
        const cancel = findIn(sheet, "alertButton1")
        mouseClick(cancel)
        compare(completedSpy.count, 1)
        compare(completedSpy.signalArguments[0][0], 1)
        verify(!alert.showing)
        alert.dismiss()
        compare(completedSpy.count, 1)
    }

    function test_dismissEndsTheSheetWithTheStopResponse() {
        const alert = createTemporaryObject(alertComponent, testCase)
        completedSpy.target = alert
        completedSpy.clear()
        alert.present()
        alert.dismiss()
        compare(completedSpy.count, 1)
        compare(completedSpy.signalArguments[0][0], alert.stopResponse)
        alert.dismiss()
        compare(completedSpy.count, 1)
    }

    // Stands for the status panel over the main window (no tray): a popup.
    Component {
        id: panelComponent
        Popup {
            id: popup
            property color fill: "red"
            x: 0
            y: 0
            width: testCase.width
            height: testCase.height
            padding: 0
            closePolicy: Popup.NoAutoClose
            background: Rectangle { color: popup.fill }
        }
    }

    // An alert opened from a panel lies above it, opaque: whatever the panel
    // shows, the alert's card reads the same.
    function test_alertLiesAbovePopupsOpaque() {
        const seen = []
        for (const fill of ["#ff0000", "#0000ff"]) {
            const panel = createTemporaryObject(panelComponent, testCase, { fill: fill })
            panel.open()
            tryCompare(panel, "opened", true)
            const alert = createTemporaryObject(alertComponent, testCase)
            alert.present()
            verify(alert.host !== null)
            const card = findIn(alert.host.contentItem, "alertCard")
            verify(card !== null)
            waitForRendering(alert.host.contentItem)
            const image = grabImage(alert.host.contentItem)
            const spot = card.mapToItem(null, 6, card.height / 2)
            seen.push(image.pixel(spot.x, spot.y))
            const host = alert.host
            alert.dismiss()
            tryVerify(() => findIn(host.contentItem, "alertCard") === null)
            panel.close()
            tryCompare(panel, "visible", false)
        }
        verify(!Qt.colorEqual(seen[0], "#ff0000"))
        verify(Qt.colorEqual(seen[0], seen[1]), seen[0] + " over red, " + seen[1] + " over blue")
    }

    // A long alert in a wordy language keeps all it says inside the card:
    // the text wraps, and buttons that do not fit on one line go to the next.
    Component {
        id: longAlertComponent
        WindowAlert {
            title: "Der Daemon konnte nicht eingerichtet werden"
            message: "Der Daemon dieser Kopie von Vorlix wurde nicht vom System installiert und trägt keine gültige Release-Signatur.\n\nVorlix konnte sich nicht automatisch erholen. Prüfe den Dienst und die Protokolle des Daemons und wende dich dann an den Support; installiere nicht wiederholt neu."
            buttons: ["Daemon neu starten", "Vorlix Desktop herunterladen", "OK"]
        }
    }

    function test_longAlertStaysInsideItsCard() {
        const alert = createTemporaryObject(longAlertComponent, testCase)
        alert.present()
        const card = findIn(alert.host.contentItem, "alertCard")
        verify(card !== null)
        waitForRendering(alert.host.contentItem)
        const inside = (item) => {
            const at = item.mapToItem(card, 0, 0)
            return at.x >= 0 && at.y >= 0 && at.x + item.width <= card.width + 0.5
                && at.y + item.height <= card.height + 0.5
        }
        const message = findIn(card.parent, "alertMessage")
        verify(inside(message), "message " + message.width + "x" + message.height + " in " + card.width + "x" + card.height)
        for (let i = 0; i < 3; ++i) {
            const button = findIn(card.parent, "alertButton" + i)
            verify(button.visible && inside(button), "button " + i + " outside the card")
        }
        alert.dismiss()
    }
}
