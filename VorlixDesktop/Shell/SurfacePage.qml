import QtQuick
import QtQuick.Templates as T
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The page of one surface id, loaded from its area's module. Until it has
// loaded (or when it cannot) the shared empty state shows the surface's title;
// an id no row names shows nothing (and is logged). A page that has loaded
// takes the keyboard (unless one of its controls already has it), so the
// next Tab reaches its first control and Shift+Tab what comes before it.
FocusScope {
    id: page
    required property string surfaceID
    readonly property string pageID: MainWindowRouter.pageId(surfaceID)
    readonly property string pageTitle: {
        const key = MainWindowRouter.pageTitleKey(pageID)
        return key === "" ? "" : qsTr(key)
    }
    readonly property string pageIcon: MainWindowRouter.pageSymbol(pageID)

    // To assistive technologies the page is a pane named after its title.
    Accessible.role: Accessible.Pane
    Accessible.name: pageTitle

    // Each page, loaded by address from its area's module.
    readonly property string pageSource: MainWindowRouter.pageSource(pageID)

    Loader {
        id: areaPage
        objectName: "areaPage"
        anchors.fill: parent
        focus: true
        active: page.pageSource !== ""
        source: page.pageSource
        onLoaded: page.takeKeyboard()
    }

    // Not from a pop-up that has it (the status panel laid over the window
    // may be what opened the page).
    function takeKeyboard() {
        const overlay = T.Overlay.overlay
        for (let each = Window.activeFocusItem; each; each = each.parent) {
            if (each === overlay)
                return
        }
        page.forceActiveFocus()
    }

    // The keyboard on the page itself (not on one of its controls): Tab and
    // Shift+Tab go on from the page's place in the window.
    readonly property bool holdsKeyboardItself: {
        const focused = Window.activeFocusItem
        return focused === page || focused === areaPage || (focused !== null && focused === areaPage.item)
    }
    Keys.onTabPressed: event => event.accepted = page.moveKeyboard(true)
    Keys.onBacktabPressed: event => event.accepted = page.moveKeyboard(false)
    function moveKeyboard(forward) {
        if (!holdsKeyboardItself)
            return false
        const next = page.nextItemInFocusChain(forward)
        if (!next || next === page)
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }

    SurfaceEmptyState {
        objectName: "surfaceEmptyState"
        anchors.fill: parent
        visible: page.pageID !== "terminal-viewer" && areaPage.status !== Loader.Ready
            && (MainWindowRouter.isSurface(page.pageID) || MainWindowRouter.routable(page.pageID))
        icon: page.pageIcon
        title: page.pageTitle
    }
}
