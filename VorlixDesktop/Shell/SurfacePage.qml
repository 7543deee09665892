import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The page of one surface id. Pages that are not built yet show the shared
// empty state with the surface's title; an id no row names shows nothing.
Item {
    id: page
    required property string surfaceID
    readonly property string pageID: surfaceID === "my-macs" ? "local-servers" : surfaceID
    readonly property string pageTitle: {
        LanguageManager.language
        const key = MainWindowRouter.pageTitleKey(pageID)
        return key === "" ? "" : LanguageManager.L(key)
    }
    readonly property string pageIcon: MainWindowRouter.pageSymbol(pageID)

    // To assistive technologies the page is a pane named after its title.
    Accessible.role: Accessible.Pane
    Accessible.name: pageTitle

    // The account pages, loaded by address from the Account module.
    Loader {
        id: accountPage
        objectName: "accountPage"
        anchors.fill: parent
        active: page.pageID === "sign-in" || page.pageID === "account-board"
        source: page.pageID === "sign-in" ? "qrc:/Vorlix/Account/AccountSignInPage.qml"
            : page.pageID === "account-board" ? "qrc:/Vorlix/Account/RelayBoardView.qml" : ""
    }

    // The pages of other areas, loaded by address from their modules.
    Loader {
        id: areaPage
        objectName: "areaPage"
        anchors.fill: parent
        active: source !== ""
        source: page.pageID === "crew-control" ? "qrc:/Vorlix/Teams/CrewControlView.qml" : ""
    }

    SurfaceEmptyState {
        objectName: "surfaceEmptyState"
        anchors.fill: parent
        visible: page.pageID !== "terminal-viewer" && accountPage.status !== Loader.Ready && areaPage.status !== Loader.Ready
            && (MainWindowRouter.isSurface(page.pageID) || MainWindowRouter.routable(page.pageID))
        icon: page.pageIcon
        title: page.pageTitle
    }
}
