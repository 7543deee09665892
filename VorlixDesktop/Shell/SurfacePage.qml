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
    readonly property var row: {
        const rows = MainWindowRouter.surfaces.concat(MainWindowRouter.setupSurfaces)
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].id === pageID)
                return rows[i]
        return null
    }
    readonly property string pageTitle: {
        LanguageManager.language
        if (row !== null)
            return LanguageManager.L(row.title)
        if (pageID === "sign-in")
            return LanguageManager.L("macos.account_sign_in_page.sign_in")
        return ""
    }
    readonly property string pageIcon: row !== null ? row.systemImage
        : pageID === "sign-in" ? "person.crop.circle" : "qrcode"

    // The account pages, loaded by address from the Account module.
    Loader {
        id: accountPage
        objectName: "accountPage"
        anchors.fill: parent
        active: page.pageID === "sign-in" || page.pageID === "account-board"
        source: page.pageID === "sign-in" ? "qrc:/Vorlix/Account/AccountSignInPage.qml"
            : page.pageID === "account-board" ? "qrc:/Vorlix/Account/RelayBoardView.qml" : ""
    }

    SurfaceEmptyState {
        objectName: "surfaceEmptyState"
        anchors.fill: parent
        visible: page.pageID !== "terminal-viewer" && accountPage.status !== Loader.Ready
            && (page.row !== null || MainWindowRouter.routable(page.pageID))
        icon: page.pageIcon
        title: page.pageTitle
    }
}
