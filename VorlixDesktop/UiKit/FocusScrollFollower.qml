import QtQuick

// Keeps the control that takes the keyboard inside a Flickable's visible area:
// Tab onto a control below or above what shows scrolls it in.
QtObject {
    id: follower
    required property Flickable flickable
    // Room kept between the control and the edge it comes in at.
    property real margin: 12

    readonly property Connections watcher: Connections {
        target: follower.flickable ? follower.flickable.Window.window : null
        function onActiveFocusItemChanged() { follower.reveal(follower.flickable.Window.activeFocusItem) }
    }

    function reveal(item) {
        const view = flickable
        if (!item || !view || !view.contentItem)
            return
        let inside = false
        for (let each = item.parent; each && !inside; each = each.parent)
            inside = each === view.contentItem
        if (!inside)
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + item.height
        const lowest = Math.max(0, view.contentHeight - view.height)
        if (top - margin < view.contentY)
            view.contentY = Math.max(0, Math.min(lowest, top - margin))
        else if (bottom + margin > view.contentY + view.height)
            view.contentY = Math.max(0, Math.min(lowest, bottom + margin - view.height))
    }
}
