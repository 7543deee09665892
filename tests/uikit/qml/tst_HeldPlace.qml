import QtQuick
import QtTest
import Vorlix.UiKit

// A press where another row's button just acted is not taken: the row that
// slid there was not what the user aimed at.
TestCase {
    id: testCase
    name: "HeldPlace"
    width: 300
    height: 200
    visible: true
    when: windowShown

    Component {
        id: listComponent
        Flickable {
            id: scroller
            property var taken: []
            width: 300
            height: 200
            contentWidth: width
            contentHeight: rows.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ListModel {
                id: names
                Component.onCompleted: {
                    for (let i = 0; i < 6; ++i)
                        append({ name: "r" + i })
                }
            }
            Column {
                id: rows
                width: scroller.width
                Repeater {
                    model: names
                    delegate: Item {
                        id: row
                        required property string name
                        required property int index
                        objectName: "row-" + name
                        width: rows.width
                        height: 60
                        HeldPlace { id: place; item: row }
                        GlassButton {
                            anchors.fill: parent
                            text: row.name
                            onPressed: place.pressStarted()
                            onClicked: {
                                if (!place.takePress())
                                    return
                                scroller.taken.push(row.name)
                                names.remove(row.index)
                            }
                        }
                    }
                }
            }
        }
    }

    // Each test's user comes with the pointer from elsewhere.
    function init() { mouseMove(testCase, 1, 1) }

    function rowAt(list, y) {
        const point = list.contentItem.mapFromItem(testCase, 150, y)
        return rows(list).childAt(point.x, point.y)
    }
    function rows(list) { return list.contentItem.children[0] }

    // After a row's button acted, a press at that place within about a
    // second of it (by the presses' own times), the pointer not moved off
    // it, is aimed at what stood there before, whatever slid under it: the
    // rows below it, or the rows above as the scroller pulled its content
    // back when the last one went; a slow double click is one too, and so
    // is a second press the app got round to only long after.
    function test_aPressWhereAnotherRowJustActedIsNotTaken_data() {
        const places = [
            { tag: "the rows below slid up", scrolled: false, y: 30, first: "r0", next: "r1" },
            { tag: "the scroller pulled its content back", scrolled: true, y: 170, first: "r5", next: "r4" },
        ]
        // A QuickTest click comes half a second after the one before by its
        // own time, plus its delay.
        const seconds = [
            { tag: "double click", delay: 0, late: 0 },
            { tag: "slow double click", delay: 400, late: 0 },
            { tag: "handled 1.5 s late", delay: 0, late: 1500 },
        ]
        let rows = []
        for (const place of places) {
            for (const second of seconds)
                rows.push(Object.assign({}, place, second, { tag: place.tag + ", " + second.tag }))
        }
        return rows
    }
    function test_aPressWhereAnotherRowJustActedIsNotTaken(data) {
        const list = createTemporaryObject(listComponent, testCase)
        tryVerify(() => list.contentHeight === 360)
        if (data.scrolled)
            list.contentY = list.contentHeight - list.height
        // The rows hold still a while before the user moves onto one (its
        // time, as a window system's, a second after the move before).
        mouseMove(testCase, 150, data.y, 1000)
        compare(rowAt(list, data.y).objectName, "row-" + data.first)

        mouseClick(testCase, 150, data.y)
        compare(list.taken, [data.first])
        tryVerify(() => rowAt(list, data.y) !== null && rowAt(list, data.y).objectName === "row-" + data.next, 300)
        // The app busy meanwhile: the press, made a moment after the first,
        // is handled long after it.
        wait(data.late)
        mouseClick(testCase, 150, data.y, Qt.LeftButton, Qt.NoModifier, data.delay)
        compare(list.taken, [data.first], "the row that slid under the pointer took the second press")
        // Over a second after the press that acted, the row takes a press.
        mouseClick(testCase, 150, data.y, Qt.LeftButton, Qt.NoModifier, 1100)
        compare(list.taken, [data.first, data.next])
    }

    // A pointer moved off the place and back aims anew: the row there takes
    // the press at once.
    function test_aPressAfterThePointerMovedIsTaken() {
        const list = createTemporaryObject(listComponent, testCase)
        tryVerify(() => list.contentHeight === 360)
        mouseMove(testCase, 150, 30, 1000)
        mouseClick(testCase, 150, 30)
        tryVerify(() => rowAt(list, 30) !== null && rowAt(list, 30).objectName === "row-r1", 300)
        mouseMove(testCase, 150, 130)
        mouseMove(testCase, 150, 30)
        mouseClick(testCase, 150, 30)
        compare(list.taken, ["r0", "r1"])
    }

    // The keyboard's presses are aimed at the focused control wherever it is.
    function test_aKeyPressIsAlwaysTaken() {
        const list = createTemporaryObject(listComponent, testCase)
        tryVerify(() => list.contentHeight === 360)
        list.contentY = 100
        const button = rowAt(list, 30).children[0]
        button.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(list.taken.length, 1)
    }
}
