import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Account

// The sign-in page of the surface "sign-in": over a dimmed backdrop, the
// checking card while a stored session is confirmed, the phone-pairing card
// when the relay wants this Mac approved, else the main card with the
// provider buttons and the sign-in or account-creation form. The page owns
// its sign-in store; leaving the surface discards both.
GlassWindowRoot {
    id: page
    objectName: "accountSignInPage"
    surface: "account-sign-in"
    focus: true

    enum Mode { SignIn, CreateAccount }

    property bool sessionExpired: false
    property int mode: AccountSignInPage.Mode.SignIn

    // The form's texts. Passwords are dropped as soon as they have been used.
    property string username: ""
    property string email: ""
    property string password: ""
    property string confirmPassword: ""
    // The form field that has keyboard focus ("" for none).
    property string focusField: ""

    readonly property RelayAccountStore store: AccountPages.createAccountStore(page)
    readonly property int auth: store ? store.auth : RelayAccountStore.AuthKind.LoggedOut
    readonly property bool busy: auth === RelayAccountStore.AuthKind.Authenticating
    readonly property bool failed: auth === RelayAccountStore.AuthKind.Failed
    // The relay could not be asked about the stored token: it stays, and
    // checking it again is offered.
    readonly property bool canRetryCheck: failed && (store.authFailure === RelayAccountStore.FailureKind.RelayUnreachable
                                                      || store.authFailure === RelayAccountStore.FailureKind.RelayRefused)
    readonly property bool createMode: mode === AccountSignInPage.Mode.CreateAccount
    readonly property bool googleConfigured: AccountPages.googleConfigured()
    readonly property bool canSignIn: !busy && username.length > 0 && password.length > 0
    readonly property bool canSubmitRegistration: AccountPages.canSubmitRegistration(email, password, confirmPassword)
    readonly property bool canCreateAccount: !busy && canSubmitRegistration
    readonly property bool showsMismatch: confirmPassword.length > 0 && confirmPassword !== password
    readonly property string shownCard: auth === RelayAccountStore.AuthKind.CheckingStoredSession ? "checking"
        : auth === RelayAccountStore.AuthKind.NeedsPhonePairing ? "phonePairing" : "main"


    function submit() {
        if (username.length === 0 || password.length === 0 || busy)
            return
        const secret = password
        password = ""
        store.login(username, secret)
    }

    function submitRegistration() {
        if (!canSubmitRegistration || busy)
            return
        const secret = password
        const confirmation = confirmPassword
        password = ""
        confirmPassword = ""
        store.registerAccount(email, secret, confirmation)
    }

    function switchMode() {
        mode = createMode ? AccountSignInPage.Mode.SignIn : AccountSignInPage.Mode.CreateAccount
        if (failed)
            store.clearFailure()
        focusField = createMode ? "email" : "username"
    }

    // Return in a field: on to the next field, or submit from the last one.
    function fieldReturned(name) {
        if (name === "username" || name === "email")
            focusField = "password"
        else if (name === "password" && createMode)
            focusField = "confirmPassword"
        else if (createMode)
            submitRegistration()
        else
            submit()
    }

    Keys.onEscapePressed: MainWindowRouter.goBack()
    Component.onCompleted: store.restoreStoredSession()

    Connections {
        target: page.store
        function onAuthChanged() {
            if (page.store.auth === RelayAccountStore.AuthKind.Authenticated)
                MainWindowRouter.show(Surface.AccountBoard)
        }
    }
    Connections {
        target: AccountPages
        function onLocalDaemonPaired() { page.store.recheckAfterLocalPairing() }
    }

    // The dimmed backdrop: a click on it goes back.
    Rectangle {
        objectName: "signInBackdrop"
        anchors.fill: parent
        color: VovevTheme.scrim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onClicked: MainWindowRouter.goBack()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: contentHeight > height

        Item {
            width: scroller.width
            height: scroller.contentHeight

            ColumnLayout {
                id: column
                anchors.centerIn: parent
                width: Math.min(380, Math.max(0, parent.width - 48))
                spacing: 0

                Loader {
                    Layout.fillWidth: true
                    sourceComponent: page.shownCard === "checking" ? checkingCard
                        : page.shownCard === "phonePairing" ? phonePairingCard : mainCard
                }
            }
        }
    }

    // ---- small cards -------------------------------------------------------

    Component {
        id: checkingCard
        SmallCardFrame {
            objectName: "checkingCard"
            ProgressSpinner {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 28
                implicitHeight: 28
                running: true
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.relay_board_view.checking_your_account")
                textFormat: Text.PlainText
                Accessible.name: text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.relay_board_view.validating_the_saved_session_before_showing_an_account")
                textFormat: Text.PlainText
                Accessible.name: text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }
    }

    Component {
        id: phonePairingCard
        SmallCardFrame {
            objectName: "phonePairingCard"
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "square.grid.2x2"
                size: 36
                color: VovevTheme.accent
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.account_sign_in_page.add_this_mac_title")
                textFormat: Text.PlainText
                Accessible.name: text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.account_sign_in_page.add_this_mac_explainer")
                textFormat: Text.PlainText
                Accessible.name: text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
            GlassButton {
                objectName: "enter-pairing-code"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Layout.fillWidth: true
                kind: GlassButtonStyle.Prominent
                text: qsTr("macos.account_sign_in_page.enter_pairing_code")
                onClicked: AccountPages.requestPairWithCode()
            }
            GlassButton {
                objectName: "show-phone-pairing-qr"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Layout.fillWidth: true
                kind: GlassButtonStyle.Quiet
                text: qsTr("macos.account_sign_in_page.show_pairing_qr")
                onClicked: MainWindowRouter.show(Surface.PairQrAdmission)
            }
            GlassButton {
                objectName: "phonePairingSignOut"
                Layout.fillWidth: true
                kind: GlassButtonStyle.Quiet
                text: qsTr("macos.account_sign_in_page.sign_out")
                onClicked: {
                    page.store.logout()
                    MainWindowRouter.goBack()
                }
            }
        }
    }

    // ---- main card ---------------------------------------------------------

    Component {
        id: mainCard
        Item {
            objectName: "mainCard"
            implicitHeight: cardStack.implicitHeight + 48

            VovevCard {
                anchors.fill: parent
                cornerRadius: 14
            }
            // Clicks inside the card stay in the card.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }

            ColumnLayout {
                id: cardStack
                anchors.fill: parent
                anchors.margins: 24
                spacing: 16

                // App mark.
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 26
                    color: VovevTheme.accent
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "cloud"
                        size: 24
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }

                // Title block.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "signInTitle"
                        Layout.fillWidth: true
                        text: page.createMode ? qsTr("macos.account_sign_in_page.create_your_account")
                            : page.sessionExpired ? qsTr("account.session_expired.title") : qsTr("account.sign_in_page.title")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font: FontScale.title
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        objectName: "signInSubtitle"
                        Layout.fillWidth: true
                        text: page.createMode ? qsTr("macos.account_sign_in_page.sign_up_with_your_email_it_only_takes_a_moment")
                            : page.sessionExpired ? qsTr("sign_in.subtitle.expired")
                            : qsTr("sign_in.subtitle")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                }

                // Provider buttons.
                AppleSignInButton {
                    objectName: "appleSignIn"
                    Layout.fillWidth: true
                    continueLabel: page.createMode
                    enabled: !page.busy
                    onClicked: page.store.signInWithApple()
                }
                // Offered only by a build that can sign in with Google.
                Item {
                    objectName: "googleSignInHolder"
                    Layout.fillWidth: true
                    visible: page.googleConfigured
                    implicitHeight: googleButton.implicitHeight
                    GlassButton {
                        id: googleButton
                        objectName: "googleSignIn"
                        anchors.fill: parent
                        kind: GlassButtonStyle.Quiet
                        enabled: !page.busy
                        text: qsTr("Sign in with Google")
                        contentItem: RowLayout {
                            spacing: 8
                            Item { Layout.fillWidth: true }
                            // The Google mark: a "G" in a ring.
                            Rectangle {
                                implicitWidth: 16
                                implicitHeight: 16
                                radius: 8
                                color: "transparent"
                                border.width: 1.5
                                border.color: googleButton.foregroundColor
                                Text {
                                    anchors.centerIn: parent
                                    text: "G"
                                    textFormat: Text.PlainText
                                    Accessible.ignored: true
                                    font.pixelSize: 10
                                    font.bold: true
                                    color: googleButton.foregroundColor
                                }
                            }
                            Text {
                                text: googleButton.text
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                                font: googleButton.font
                                color: googleButton.foregroundColor
                                elide: Text.ElideRight
                            }
                            Item { Layout.fillWidth: true }
                        }
                        onClicked: page.store.signInWithGoogle()
                    }
                }

                // Divider.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    GlassHairlineDivider { Layout.fillWidth: true; Layout.alignment: Qt.AlignVCenter }
                    Text {
                        text: qsTr("macos.account_sign_in_page.or")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.micro
                        color: VovevTheme.textMuted
                    }
                    GlassHairlineDivider { Layout.fillWidth: true; Layout.alignment: Qt.AlignVCenter }
                }

                // Sign-in mode: fields, button, failure row.
                AccountFormField {
                    objectName: "signin-username"
                    Layout.fillWidth: true
                    visible: !page.createMode
                    fieldName: "username"
                    label: qsTr("account.sign_in.username")
                    text: page.username
                    onTextEdited: page.username = text
                    onAccepted: page.fieldReturned(fieldName)
                    onActiveFocusChanged: if (activeFocus) page.focusField = fieldName
                }
                AccountFormField {
                    objectName: "signin-password"
                    Layout.fillWidth: true
                    visible: !page.createMode
                    fieldName: "password"
                    secure: true
                    label: qsTr("macos.account_sign_in_page.password")
                    text: page.password
                    onTextEdited: page.password = text
                    onAccepted: page.fieldReturned(fieldName)
                    onActiveFocusChanged: if (activeFocus) page.focusField = fieldName
                }

                // Account-creation mode: fields, hint and mismatch lines.
                AccountFormField {
                    objectName: "register-email"
                    Layout.fillWidth: true
                    visible: page.createMode
                    fieldName: "email"
                    label: qsTr("macos.account_sign_in_page.email")
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    text: page.email
                    onTextEdited: page.email = text
                    onAccepted: page.fieldReturned(fieldName)
                    onActiveFocusChanged: if (activeFocus) page.focusField = fieldName
                }
                AccountFormField {
                    objectName: "register-password"
                    Layout.fillWidth: true
                    visible: page.createMode
                    fieldName: "password"
                    secure: true
                    label: qsTr("macos.account_sign_in_page.password")
                    text: page.password
                    onTextEdited: page.password = text
                    onAccepted: page.fieldReturned(fieldName)
                    onActiveFocusChanged: if (activeFocus) page.focusField = fieldName
                }
                Text {
                    objectName: "registerPasswordHint"
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    visible: page.createMode
                    text: qsTr("macos.account_sign_in_page.minimum_8_characters")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                AccountFormField {
                    objectName: "register-confirm-password"
                    Layout.fillWidth: true
                    visible: page.createMode
                    fieldName: "confirmPassword"
                    secure: true
                    label: qsTr("macos.account_sign_in_page.confirm_password")
                    text: page.confirmPassword
                    onTextEdited: page.confirmPassword = text
                    onAccepted: page.fieldReturned(fieldName)
                    onActiveFocusChanged: if (activeFocus) page.focusField = fieldName
                }
                Text {
                    objectName: "register-mismatch"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    visible: page.createMode && page.showsMismatch
                    text: qsTr("macos.account_sign_in_page.passwords_don_t_match")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.footnote
                    color: VovevTheme.reconnecting
                }

                // The primary button of the mode.
                GlassButton {
                    id: primaryButton
                    objectName: page.createMode ? "register-submit" : "signin-submit"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Layout.fillWidth: true
                    kind: GlassButtonStyle.Prominent
                    enabled: page.createMode ? page.canCreateAccount : page.canSignIn
                    text: page.createMode
                        ? qsTr(page.busy ? "macos.account_sign_in_page.creating_account" : "macos.account_sign_in_page.create_account")
                        : qsTr(page.busy ? "Signing in\u2026" : "Sign In")
                    contentItem: RowLayout {
                        spacing: 4
                        Item { Layout.fillWidth: true }
                        ProgressSpinner {
                            visible: page.busy
                            running: page.busy
                            implicitWidth: 14
                            implicitHeight: 14
                        }
                        Text {
                            visible: !page.busy
                            text: SymbolGlyphs.glyph(page.createMode ? "plus" : "arrow.right.circle.fill")
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                            font.pixelSize: primaryButton.font.pixelSize + 1
                            color: primaryButton.foregroundColor
                        }
                        Text {
                            text: primaryButton.text
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                            font: primaryButton.font
                            color: primaryButton.foregroundColor
                            elide: Text.ElideRight
                        }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: page.createMode ? page.submitRegistration() : page.submit()
                }

                // The failure row: the store's message, verbatim, and a retry
                // when the relay could not be reached.
                RowLayout {
                    objectName: "auth-error"
                    Accessible.role: Accessible.Grouping
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Layout.fillWidth: true
                    visible: page.failed
                    spacing: 4
                    Text {
                        Layout.alignment: Qt.AlignTop
                        text: SymbolGlyphs.glyph("exclamationmark.triangle.fill")
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: FontScale.caption
                        color: VovevTheme.reconnecting
                    }
                    Text {
                        objectName: "authErrorMessage"
                        Layout.fillWidth: true
                        text: page.failed ? page.store.authMessage : ""
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                    GlassButton {
                        objectName: "retrySessionCheck"
                        Layout.alignment: Qt.AlignTop
                        visible: page.canRetryCheck
                        kind: GlassButtonStyle.Quiet
                        text: qsTr("account.board.try_again")
                        onClicked: page.store.restoreStoredSession()
                    }
                }

                // Account creation: the agreement line.
                ColumnLayout {
                    objectName: "register-agreement"
                    Accessible.role: Accessible.Grouping
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Layout.fillWidth: true
                    visible: page.createMode
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("macos.account_sign_in_page.by_creating_an_account_you_agree_to_our")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                    Row {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 4
                        GlassLinkButton {
                            objectName: "termsLink"
                            font: FontScale.footnote
                            text: qsTr("macos.account_sign_in_page.terms_of_use")
                            onClicked: AccountPages.openWebPage(AccountPages.marketingApex() + "/terms")
                        }
                        Text {
                            text: "\u00B7"
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.footnote
                            color: VovevTheme.textMuted
                        }
                        GlassLinkButton {
                            objectName: "privacyLink"
                            font: FontScale.footnote
                            text: qsTr("macos.account_sign_in_page.privacy_policy")
                            onClicked: AccountPages.openWebPage(AccountPages.marketingApex() + "/privacy")
                        }
                    }
                }

                // The link to the other mode.
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr(page.createMode ? "macos.account_sign_in_page.already_have_an_account"
                                                     : "macos.account_sign_in_page.new_to_vorlix")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                    GlassLinkButton {
                        objectName: page.createMode ? "register-signin-link" : "signin-create-account-link"
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                        anchors.verticalCenter: parent.verticalCenter
                        font: FontScale.caption
                        enabled: !page.busy
                        text: qsTr(page.createMode ? "macos.account_sign_in_page.sign_in"
                                                     : "macos.account_sign_in_page.create_account")
                        onClicked: page.switchMode()
                    }
                }

                // Sign-in mode: the footer note.
                Text {
                    objectName: "signInFooterNote"
                    Layout.fillWidth: true
                    visible: !page.createMode
                    text: qsTr("macos.account_sign_in_page.you_don_t_need_to_sign_in_to")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
            }

            // Close: back where the user came from, as Escape and the backdrop go.
            PressableButton {
                id: closeButton
                objectName: "signInClose"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 12
                implicitWidth: 26
                implicitHeight: 26
                hoverEnabled: true
                Accessible.name: qsTr("account.sign_in.close")
                ToolTip.text: qsTr("account.sign_in.close")
                ToolTip.visible: hovered
                ToolTip.delay: 500
                background: Rectangle {
                    radius: 13
                    color: VovevTheme.chipFill
                    FocusRing { shown: closeButton.visualFocus; radius: parent.radius }
                }
                contentItem: Text {
                    text: SymbolGlyphs.glyph("xmark")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.bold: true
                    color: VovevTheme.textMuted
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: MainWindowRouter.goBack()
            }
        }
    }

    // Focus follows focusField (a mode switch or Return moves it).
    onFocusFieldChanged: Qt.callLater(applyFocus)
    function applyFocus() {
        const names = createMode
            ? { "email": "register-email", "password": "register-password", "confirmPassword": "register-confirm-password" }
            : { "username": "signin-username", "password": "signin-password" }
        const objectName = names[focusField]
        if (objectName === undefined)
            return
        const field = findField(page, objectName)
        if (field && !field.activeFocus)
            field.forceActiveFocus()
    }
    function findField(item, objectName) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === objectName)
                return child
            const found = findField(child, objectName)
            if (found)
                return found
        }
        return null
    }
}
