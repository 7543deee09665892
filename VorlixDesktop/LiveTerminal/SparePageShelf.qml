import QtQuick
import Vorlix.LiveTerminal

// Where the page loaded ahead waits, laid out at the size of the terminals it
// stands in for: it makes the web view of each spare page, which the next
// pane opened takes away. The web engine counts the spare as shown, so the
// page taken draws its first frame at once, with no wake from hidden; yet it
// is fully transparent, takes no input and is out of the accessible tree. A
// shelf that goes (the Live Terminal closed to the tray) or stops wanting one
// drops the spare.
Item {
    id: shelf

    required property TerminalSparePage spare
    // A live terminal is on screen and another pane is listed to open: only then is a page loaded ahead.
    property bool wanted: true

    opacity: 0
    enabled: false
    Accessible.ignored: true

    Binding {
        target: shelf.spare
        property: "wanted"
        value: shelf.wanted
    }
    Connections {
        target: shelf.spare
        function onHostChanged() {
            shelf.place()
        }
    }
    Component.onCompleted: place()
    // Not wanted any more, the spare is dropped.
    Component.onDestruction: spare.wanted = false

    function place() {
        if (spare.host !== null)
            spare.shelve(TerminalViewMaker.make(shelf, { host: spare.host, shown: false, spare: true }))
    }
}
