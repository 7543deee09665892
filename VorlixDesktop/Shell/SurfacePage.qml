import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The page of one surface id, loaded from its area's module. Until it has
// loaded (or when it cannot) the shared empty state shows the surface's title;
// an id no row names shows nothing.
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

    // Each page, loaded by address from its area's module.
    readonly property var pageSources: ({
        "sign-in": "qrc:/Vorlix/Account/AccountSignInPage.qml",
        "account-board": "qrc:/Vorlix/Account/RelayBoardView.qml",
        "crew-control": "qrc:/Vorlix/Teams/CrewControlView.qml",
        "inbox": "qrc:/Vorlix/Inbox/InboxView.qml",
        "local-servers": "qrc:/Vorlix/LocalServers/LocalServersView.qml",
        "devices": "qrc:/Vorlix/Devices/DeviceApprovalView.qml",
        "activity": "qrc:/Vorlix/TaskBoard/ActivityView.qml",
        "skills": "qrc:/Vorlix/Routing/SkillsView.qml",
        "settings": "qrc:/Vorlix/Settings/SettingsView.qml",
        "setup-status": "qrc:/Vorlix/Setup/SetupChecklistView.qml",
        "pair-qr-admission": "qrc:/Vorlix/Setup/PairingSetupView.qml"
    })
    readonly property string pageSource: pageSources[pageID] !== undefined ? pageSources[pageID] : ""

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
