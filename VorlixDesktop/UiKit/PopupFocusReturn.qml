import QtQuick
import QtQuick.Templates as T

// Gives the keyboard back to the control that had it when `popup` opened, once
// the popup closes (Escape, a click outside) and leaves it on no control (the
// window, or a page that holds the keyboard itself). A popup whose action
// moved the keyboard on (a dialog, a field) keeps that, also while the
// dialog it opened has not yet put it on a control of its own.
QtObject {
    id: focusReturn
    required property T.Popup popup
    property Item before: null

    readonly property Connections watcher: Connections {
        target: focusReturn.popup
        function onAboutToShow() {
            const anchor = focusReturn.popup.parent
            focusReturn.before = anchor ? anchor.Window.activeFocusItem : null
        }
        function onClosed() {
            const before = focusReturn.before
            focusReturn.before = null
            if (!before || !before.visible || !before.enabled)
                return
            const window = before.Window.window
            const now = before.Window.activeFocusItem
            if (now && now !== (window ? window.contentItem : null) && now.visible && !focusReturn.inPopup(now)
                    && (now.activeFocusOnTab || focusReturn.inOtherPopup(now)))
                return
            before.forceActiveFocus(Qt.PopupFocusReason)
        }
    }

    // In another pop-up of the window (a dialog the popup's action opened):
    // laid over the window's content, not in it.
    function inOtherPopup(item) {
        const window = item.Window.window
        const content = window ? window.contentItem : null
        if (!content)
            return false
        let top = item
        while (top.parent && top.parent !== content.parent)
            top = top.parent
        return top !== content
    }

    function inPopup(item) {
        for (let each = item; each; each = each.parent) {
            if (each === popup.contentItem || each === popup.background)
                return true
        }
        return false
    }
}
