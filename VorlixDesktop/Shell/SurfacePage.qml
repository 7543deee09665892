import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The page of one surface id, loaded from its area's module. Until it has
// loaded (or when it cannot) the shared empty state shows the surface's title;
// an id no row names shows nothing (and is logged).
Item {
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
        active: page.pageSource !== ""
        source: page.pageSource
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
