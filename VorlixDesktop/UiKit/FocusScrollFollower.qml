import QtQuick

// Keeps the control that takes the keyboard inside a Flickable's visible area:
// Tab onto a control below or above what shows scrolls it just far enough in,
// so Tab through a long page or list never leaves focus out of sight. The
// content may start above zero (a list's header).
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
        // Only what Tab reaches: a list's delegate made its current one (a
        // card that just arrived) holds focus without the user moving there.
        if (!item || !item.activeFocusOnTab || !view || !view.contentItem)
            return
        let inside = false
        for (let each = item.parent; each && !inside; each = each.parent)
            inside = each === view.contentItem
        if (!inside)
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + item.height
        const first = view.originY
        const last = view.originY + Math.max(0, view.contentHeight - view.height)
        if (top - margin < view.contentY)
            view.contentY = Math.max(first, Math.min(last, top - margin))
        else if (bottom + margin > view.contentY + view.height)
            view.contentY = Math.max(first, Math.min(last, bottom + margin - view.height))
    }
}
