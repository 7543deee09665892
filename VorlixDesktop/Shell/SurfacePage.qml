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

    // The pages that are built, loaded by address from their areas' modules.
    readonly property var builtPages: ({
        "sign-in": "qrc:/Vorlix/Account/AccountSignInPage.qml",
        "account-board": "qrc:/Vorlix/Account/RelayBoardView.qml",
        "inbox": "qrc:/Vorlix/Inbox/InboxView.qml",
        "local-servers": "qrc:/Vorlix/LocalServers/LocalServersView.qml",
        "settings": "qrc:/Vorlix/Maintenance/StorageSettingsPage.qml"
    })
    Loader {
        id: builtPage
        objectName: "builtPage"
        anchors.fill: parent
        active: page.builtPages[page.pageID] !== undefined
        source: active ? page.builtPages[page.pageID] : ""
    }

    SurfaceEmptyState {
        objectName: "surfaceEmptyState"
        anchors.fill: parent
        visible: page.pageID !== "terminal-viewer" && builtPage.status !== Loader.Ready
            && (MainWindowRouter.isSurface(page.pageID) || MainWindowRouter.routable(page.pageID))
        icon: page.pageIcon
        title: page.pageTitle
    }
}
