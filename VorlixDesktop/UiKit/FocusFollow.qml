import QtQuick

// Keeps the item with keyboard focus in view: when focus moves to an item in
// `flickable`'s content, the flickable scrolls just far enough to show it, so
// Tab through a long page never leaves focus out of sight.
Item {
    id: follow
    property Flickable flickable: null
    property real margin: 8
    visible: false

    function reveal(item) {
        const content = flickable ? flickable.contentItem : null
        let at = item
        while (at && at !== content)
            at = at.parent
        if (!at || !content)
            return
        const top = item.mapToItem(content, 0, 0).y
        let y = flickable.contentY
        if (top - margin < y)
            y = top - margin
        else if (top + item.height + margin > y + flickable.height)
            y = top + item.height + margin - flickable.height
        const last = flickable.originY + Math.max(0, flickable.contentHeight - flickable.height)
        flickable.contentY = Math.max(flickable.originY, Math.min(y, last))
    }

    Connections {
        target: follow.Window.window
        function onActiveFocusItemChanged() { follow.reveal(follow.Window.activeFocusItem) }
    }
}
