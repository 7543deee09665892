import QtQuick
import QtTest
import Vorlix.UiKit

// A press on a row that slid under the pointer a moment ago is not taken,
// whatever moved it: the rows above it, or the scroller pulling its content
// back when the last row went. A press on a row that held its place is.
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

    function rowAt(list, y) {
        const point = list.contentItem.mapFromItem(testCase, 150, y)
        return rows(list).childAt(point.x, point.y)
    }
    function rows(list) { return list.contentItem.children[0] }

    function test_aPressOnARowThatSlidUnderThePointerIsNotTaken_data() {
        return [
            { tag: "the rows above it went up", scrolled: false, y: 30, first: "r0", next: "r1" },
            { tag: "the scroller pulled its content back", scrolled: true, y: 170, first: "r5", next: "r4" },
        ]
    }
    function test_aPressOnARowThatSlidUnderThePointerIsNotTaken(data) {
        const list = createTemporaryObject(listComponent, testCase)
        tryVerify(() => list.contentHeight === 360)
        if (data.scrolled)
            list.contentY = list.contentHeight - list.height
        // The rows hold still before the user aims.
        wait(Qt.styleHints.mouseDoubleClickInterval + 100)
        compare(rowAt(list, data.y).objectName, "row-" + data.first)

        mouseClick(testCase, 150, data.y)
        compare(list.taken, [data.first])
        tryVerify(() => rowAt(list, data.y) !== null && rowAt(list, data.y).objectName === "row-" + data.next, 300)
        mouseClick(testCase, 150, data.y)
        compare(list.taken, [data.first], "the row that slid under the pointer took the double click's second press")

        // Held in place, the row takes a press.
        wait(Qt.styleHints.mouseDoubleClickInterval + 100)
        mouseClick(testCase, 150, data.y)
        compare(list.taken, [data.first, data.next])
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
