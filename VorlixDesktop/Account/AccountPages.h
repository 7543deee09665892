#pragma once

#include "MachineSwitcherModel.h"
#include "RelayAccountStore.h"
#include "RelayBoardContent.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

class AccountSession;
class ActiveMachineStore;
class RelaySettings;
class UrlOpener;

// What the sign-in and account board pages need from the account layer: a
// sign-in store of their own on the relay chosen now, whether an account token
// is stored, the web sign-in and web site settings, and the registration rule
// that enables the Create Account button. The pages' requests to the rest of
// the app leave as signals.
class AccountPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    AccountPages(RelaySettings &relaySettings, AccountSession &session, ActiveMachineStore &activeMachine,
                 UrlOpener &urlOpener, QObject *parent = nullptr);
    static AccountPages *create(QQmlEngine *engine, QJSEngine *);

    // A sign-in store on the current relay endpoint's base URL with the stored
    // account token, for `owner` (the page). It goes with the page, except that
    // a sign-in or session check under way runs to its end first (within its
    // own bound: a web sign-in's whole browser flow), so leaving the page never
    // cuts a sign-in short.
    Q_INVOKABLE RelayAccountStore *createAccountStore(QObject *owner) const;
    // The machine switcher's model for `owner`, with its own Macs list on the
    // current relay endpoint; it goes with the owner.
    Q_INVOKABLE MachineSwitcherModel *createMachineSwitcher(QObject *owner) const;

    // What the account board shows for its store's state and the account
    // session (the token file is read on every call).
    Q_INVOKABLE static RelayBoardContent::Kind boardContent(RelayAccountStore::AuthKind auth,
                                                            RelayAccountStore::FailureKind failure,
                                                            bool sessionSignedIn, bool isPreview);
    // Whether any account token is stored (read on every call).
    Q_INVOKABLE static bool hasStoredAccountToken();
    // Whether Google sign-in is configured.
    Q_INVOKABLE static bool googleConfigured();
    // True exactly when the registration input passes the store's own check.
    Q_INVOKABLE static bool canSubmitRegistration(const QString &email, const QString &password,
                                                  const QString &confirmPassword);
    // The product web site of the current relay: the China one for the China
    // relay, the global one otherwise.
    Q_INVOKABLE QString marketingApex() const;
    // Opens an http(s) address in the desktop's browser.
    Q_INVOKABLE bool openWebPage(const QUrl &url) const;
    // The sign-in page's "Pair with Code…".
    Q_INVOKABLE void requestPairWithCode() { Q_EMIT pairWithCodeRequested(); }

Q_SIGNALS:
    void pairWithCodeRequested();
    // This Mac was paired locally and its device vouching ended.
    void localDaemonPaired();

private:
    RelaySettings &m_relaySettings;
    AccountSession &m_session;
    ActiveMachineStore &m_activeMachine;
    UrlOpener &m_urlOpener;
};
