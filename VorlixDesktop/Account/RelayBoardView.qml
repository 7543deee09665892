import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Account

// The page of the surface "account-board": the signed-in account's board, this
// computer's local board when no account token is stored, a card while a stored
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
            return qsTr("machines.this_mac")
        if (!store)
            return ""
        return store.authEmail !== "" ? store.authEmail : store.authName
    }


    Component.onCompleted: if (!isPreview) store.restoreStoredSession()

    Loader {
        id: contentLoader
        objectName: "boardContent"
        anchors.fill: parent
        sourceComponent: page.showsBoard ? boardComponent : cardComponent
    }

    // The board of the account (or of this computer's local tasks), loaded by
    // address from the TaskBoard module; it tells the page when the relay
    // refuses the stored token.
    Component {
        id: boardComponent
        Loader {
            id: boardLoader
            objectName: "accountBoard"
            Component.onCompleted: setSource("qrc:/Vorlix/TaskBoard/MacBoardView.qml", { isPreview: page.isPreview })
            onLoaded: {
                item.accountName = Qt.binding(() => page.accountName)
                item.isProofSession = Qt.binding(() => page.content === RelayBoardContent.AccountBoard
                                                       && page.store !== null && page.store.isProofSession)
            }
            Connections {
                target: boardLoader.item
                function onSessionExpired() { page.store.sessionExpired() }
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
                            text: qsTr("macos.relay_board_view.account_board")
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font: FontScale.title
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("macos.relay_board_view.this_mac_already_works_locally_without_signing_in")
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
                    readonly property bool refused: kind === RelayBoardContent.Refused
                    // The stored token stays: checking it again is offered first.
                    readonly property bool retryable: unreachable || refused
                    objectName: checking ? "checkingState" : unreachable ? "unreachablePrompt"
                        : refused ? "refusedPrompt"
                        : kind === RelayBoardContent.Expired ? "expiredPrompt"
                        : kind === RelayBoardContent.Failed ? "failedPrompt" : "signInPrompt"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    icon: checking ? "arrow.triangle.2.circlepath"
                        : unreachable ? "network"
                        : kind === RelayBoardContent.SignInPrompt ? "rectangle.portrait.and.arrow.right"
                        : "exclamationmark.triangle"
                    title: checking ? qsTr("macos.relay_board_view.checking_your_account")
                        : unreachable ? qsTr("account.board.unreachable_title")
                        : kind === RelayBoardContent.Expired ? qsTr("account.session_expired.title")
                        : refused || kind === RelayBoardContent.Failed ? qsTr("account.board.failed_title")
                        : qsTr("account.board.signed_out.title")
                    // The store's own message where it says what went wrong.
                    message: checking
                        ? qsTr("macos.relay_board_view.validating_the_saved_session_before_showing_an_account")
                        : retryable || kind === RelayBoardContent.Failed ? page.store.authMessage
                        : kind === RelayBoardContent.Expired
                            ? qsTr("account.board.expired.message")
                            : qsTr("account.board.signed_out.message")
                    actionTitle: checking ? undefined : retryable ? qsTr("account.board.try_again") : qsTr("account.sign_in")
                    action: checking ? undefined
                        : retryable ? function() { page.store.restoreStoredSession() }
                        : function() { MainWindowRouter.show(Surface.SignIn) }
                    secondaryTitle: retryable ? qsTr("account.sign_in") : undefined
                    secondaryAction: retryable ? function() { MainWindowRouter.show(Surface.SignIn) } : undefined
                }
            }
        }
    }
}
