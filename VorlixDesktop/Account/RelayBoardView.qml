import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Account

// The page of the surface "account-board": the signed-in account's board, this
// Mac's local board when no account token is stored, a card while a stored
// session is confirmed, or a prompt that sends the user to sign in. The page
// owns its sign-in store and starts restoring the stored session when shown.
Item {
    id: page
    objectName: "relayBoardView"

    // A design preview: no restore, no local board, no signed-in gate.
    property bool isPreview: false

    readonly property RelayAccountStore store: AccountPages.createAccountStore(page)
    readonly property int auth: store ? store.auth : RelayAccountStore.AuthKind.LoggedOut
    readonly property int failure: store ? store.authFailure : RelayAccountStore.FailureKind.Other
    // A RelayBoardContent.Kind; the token file is read again whenever the
    // sign-in state changes.
    readonly property int content: AccountPages.boardContent(auth, failure, AccountSession.isSignedIn, isPreview)
    readonly property bool showsBoard: content === RelayBoardContent.AccountBoard
        || content === RelayBoardContent.LocalBoard
    readonly property string accountName: {
        if (content === RelayBoardContent.LocalBoard)
            return page.tr("machines.this_mac")
        if (!store)
            return ""
        return store.authEmail !== "" ? store.authEmail : store.authName
    }

    function tr(key) { return LanguageManager.language, LanguageManager.L(key) }

    Component.onCompleted: if (!isPreview) store.restoreStoredSession()

    Loader {
        id: contentLoader
        objectName: "boardContent"
        anchors.fill: parent
        sourceComponent: page.showsBoard ? boardComponent : cardComponent
    }

    // The board of the account (or of this Mac): its identity and the board.
    Component {
        id: boardComponent
        GlassWindowRoot {
            objectName: "accountBoard"
            surface: "glass-window-root"
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        text: page.tr("Board")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.title
                        color: VovevTheme.textPrimary
                    }
                    Rectangle {
                        visible: page.content === RelayBoardContent.AccountBoard && page.store.isProofSession
                        implicitWidth: chipText.implicitWidth + 12
                        implicitHeight: chipText.implicitHeight + 4
                        color: VovevTheme.chipFill
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: "daemon-token"
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.micro
                            color: VovevTheme.textMuted
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                TextEdit {
                    objectName: "board-account-identity"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Layout.fillWidth: true
                    Layout.topMargin: 3
                    text: page.accountName
                    textFormat: TextEdit.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    readOnly: true
                    selectByMouse: true
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                }
                GlassHairlineDivider {
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                }
                SurfaceEmptyState {
                    objectName: "emptyBoard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    icon: "square.grid.2x2"
                    title: page.tr("No tasks yet")
                    message: page.tr("Tasks assigned by your agents will appear here and move across the board as your crew picks them up.")
                }
            }
        }
    }

    // The checking card and the prompts: signed out, session expired, relay
    // out of reach (with a retry), or a sign-in that did not finish.
    Component {
        id: cardComponent
        GlassWindowRoot {
            objectName: "boardCard"
            surface: "glass-window-root"
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 24
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    SymbolIcon {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                        name: "checklist"
                        size: 24
                        color: VovevTheme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: page.tr("macos.relay_board_view.account_board")
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.title
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: page.tr("macos.relay_board_view.this_mac_already_works_locally_without_signing_in")
                            textFormat: Text.PlainText
                            Accessible.name: text
                            wrapMode: Text.Wrap
                            font: FontScale.paragraph
                            color: VovevTheme.textMuted
                        }
                    }
                }
                GlassHairlineDivider {
                    Layout.topMargin: 14
                    Layout.bottomMargin: 14
                }
                SurfaceEmptyState {
                    readonly property int kind: page.content
                    readonly property bool checking: kind === RelayBoardContent.Checking
                    readonly property bool unreachable: kind === RelayBoardContent.Unreachable
                    objectName: checking ? "checkingState" : unreachable ? "unreachablePrompt"
                        : kind === RelayBoardContent.Expired ? "expiredPrompt"
                        : kind === RelayBoardContent.Failed ? "failedPrompt" : "signInPrompt"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    icon: checking ? "arrow.triangle.2.circlepath"
                        : unreachable ? "network"
                        : kind === RelayBoardContent.SignInPrompt ? "rectangle.portrait.and.arrow.right"
                        : "exclamationmark.triangle"
                    title: checking ? page.tr("macos.relay_board_view.checking_your_account")
                        : unreachable ? page.tr("account.board.unreachable_title")
                        : kind === RelayBoardContent.Expired ? "Session expired"
                        : kind === RelayBoardContent.Failed ? page.tr("account.board.failed_title")
                        : "Sign in to unlock your account"
                    // The store's own message where it says what went wrong.
                    message: checking
                        ? page.tr("macos.relay_board_view.validating_the_saved_session_before_showing_an_account")
                        : unreachable || kind === RelayBoardContent.Failed ? page.store.authMessage
                        : kind === RelayBoardContent.Expired
                            ? "Your session expired (sessions last 7 days). Sign in again to restore your Board & Inbox."
                            : page.tr("account.board.signed_out.message")
                    actionTitle: checking ? undefined : unreachable ? page.tr("account.board.try_again") : "Sign in"
                    action: checking ? undefined
                        : unreachable ? function() { page.store.restoreStoredSession() }
                        : function() { MainWindowRouter.present("sign-in") }
                    secondaryTitle: unreachable ? "Sign in" : undefined
                    secondaryAction: unreachable ? function() { MainWindowRouter.present("sign-in") } : undefined
                }
            }
        }
    }
}
