import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Vorlix.UiKit

// Where the keyboard goes around the kit's menus and scrolling views.
TestCase {
    id: testCase
    name: "KeyboardFocus"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: menuOwner
        Item {
            anchors.fill: parent
            readonly property alias opener: opener
            readonly property alias menu: menu
            readonly property alias field: field
            GlassButton {
                id: opener
                objectName: "opener"
                text: "More"
                onClicked: menu.popup(opener, 0, opener.height)
            }
            TextField { id: field; y: 200; width: 100 }
            VorlixMenu {
                id: menu
                MenuItem { text: "Rename"; onTriggered: field.forceActiveFocus() }
            }
        }
    }

    // Closed with Escape or a click outside, the menu gives the keyboard back
    // to its opener; an item that moved the keyboard on keeps it there.
    function test_menuGivesTheKeyboardBack_data() {
        return [
            { tag: "escape", close: "escape", back: true },
            { tag: "click outside", close: "outside", back: true },
            { tag: "item moves the keyboard", close: "item", back: false },
        ]
    }
    function test_menuGivesTheKeyboardBack(data) {
        const owner = createTemporaryObject(menuOwner, testCase)
        owner.opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        tryVerify(() => owner.menu.opened)
        verify(!owner.opener.activeFocus)
        if (data.close === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.close === "outside")
            mouseClick(testCase, 390, 290)
        else
            owner.menu.itemAt(0).triggered()
        tryVerify(() => !owner.menu.visible)
        tryVerify(() => owner.opener.activeFocus === data.back)
        compare(owner.field.activeFocus, !data.back)
    }

    Component {
        id: longList
        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: buttons.height
            readonly property FocusScrollFollower follower: FocusScrollFollower { flickable: flick }
            Column {
                id: buttons
                spacing: 40
                Repeater {
                    model: 12
                    GlassButton { required property int index; objectName: "button" + index; text: "Button " + index }
                }
            }
        }
    }

    // Tab onto a control below or above what shows scrolls it into view.
    function test_tabScrollsTheFocusedControlIntoView() {
        const flick = createTemporaryObject(longList, testCase)
        const first = findChild(flick, "button0")
        first.forceActiveFocus(Qt.TabFocusReason)
        const seen = item => {
            const top = item.mapToItem(flick, 0, 0).y
            return top >= 0 && top + item.height <= flick.height
        }
        for (let i = 1; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = findChild(flick, "button" + i)
            verify(focused.activeFocus, "button" + i)
            verify(seen(focused), "button" + i + " out of view")
        }
        verify(flick.contentY > 0)
        first.forceActiveFocus(Qt.TabFocusReason)
        verify(seen(first))
        compare(flick.contentY, 0)
    }

    Component {
        id: listWithHeader
        ListView {
            id: list
            anchors.fill: parent
            model: 12
            readonly property FocusScrollFollower follower: FocusScrollFollower { flickable: list }
            header: GlassButton { objectName: "headerButton"; text: "Header" }
            delegate: GlassButton { required property int index; objectName: "row" + index; text: "Row " + index; height: 60 }
        }
    }

    // A list whose content starts above zero (its header): focus back on the
    // header scrolls up to it, not only to the first row.
    function test_focusScrollsUpToAListsHeader() {
        const list = createTemporaryObject(listWithHeader, testCase)
        waitForRendering(list)
        const header = list.headerItem
        findChild(list, "row3").forceActiveFocus(Qt.TabFocusReason)
        list.positionViewAtEnd()
        tryVerify(() => list.contentY > list.originY + header.height)
        const last = findChild(list, "row11")
        verify(last)
        last.forceActiveFocus(Qt.TabFocusReason)
        header.forceActiveFocus(Qt.TabFocusReason)
        tryCompare(list, "contentY", list.originY)
        const top = header.mapToItem(list, 0, 0).y
        verify(top >= 0, "header at " + top)
    }
}
