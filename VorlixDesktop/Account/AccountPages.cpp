#include "AccountPages.h"

#include "AccountBuildSettings.h"
#include "GoogleOAuthConfig.h"
#include "MachineSwitcherModel.h"
#include "MyMacsStore.h"
#include "RelayAccountStore.h"
#include "RelaySettings.h"

#include <Foundation/QmlStores.h>
#include <Platform/UrlOpener.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QSysInfo>
#include <QTimer>

AccountPages::AccountPages(RelaySettings &relaySettings, AccountSession &session, ActiveMachineStore &activeMachine,
                           UrlOpener &urlOpener, QObject *parent)
    : QObject(parent), m_relaySettings(relaySettings), m_session(session), m_activeMachine(activeMachine),
      m_urlOpener(urlOpener)
{
}

AccountPages *AccountPages::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<AccountPages>(engine);
}

namespace {

bool isSettled(const RelayAccountStore &store)
{
    return store.authKind() != RelayAccountStore::AuthKind::Authenticating
           && store.authKind() != RelayAccountStore::AuthKind::CheckingStoredSession;
}

// Deletes the store of a page that is gone, once no sign-in or check runs,
// or once the one under way has used up its own bound (a web sign-in's
// browser flow included).
void releaseWhenSettled(RelayAccountStore *store)
{
    if (isSettled(*store)) {
        store->deleteLater();
        return;
    }
    QObject::connect(store, &RelayAccountStore::authChanged, store, [store] {
        if (isSettled(*store))
            store->deleteLater();
    });
    auto *limit = new QTimer(store);
    limit->setObjectName(QStringLiteral("releaseLimit"));
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, store, &QObject::deleteLater);
    limit->start(store->remainingBound());
}

} // namespace

RelayAccountStore *AccountPages::createAccountStore(QObject *owner) const
{
    if (!owner)
        return nullptr;
    auto *store =
        new RelayAccountStore(m_relaySettings.endpoint().baseURL(), RelayClient::Credential::keychain(), m_session);
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    connect(owner, &QObject::destroyed, store, [store] { releaseWhenSettled(store); });
    return store;
}

MachineSwitcherModel *AccountPages::createMachineSwitcher(QObject *owner) const
{
    if (!owner)
        return nullptr;
    const RelayClient client(m_relaySettings.endpoint().baseURL(), RelayClient::Credential::keychain());
    auto *machines = new MyMacsStore(client, QSysInfo::machineHostName(), nullptr, owner);
    auto *model = new MachineSwitcherModel(*machines, m_activeMachine, machines);
    QQmlEngine::setObjectOwnership(machines, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

RelayBoardContent::Kind AccountPages::boardContent(RelayAccountStore::AuthKind auth,
                                                  RelayAccountStore::FailureKind failure, bool sessionSignedIn,
                                                  bool isPreview)
{
    return RelayBoardContent::decide({auth, failure, sessionSignedIn, hasStoredAccountToken(), isPreview});
}

bool AccountPages::hasStoredAccountToken()
{
    return RelayAuthTokenStore::read().has_value();
}

bool AccountPages::googleConfigured()
{
    return GoogleOAuthConfig::current().has_value();
}

bool AccountPages::canSubmitRegistration(const QString &email, const QString &password,
                                         const QString &confirmPassword)
{
    return !RelayAccountStore::registrationValidationError(email, password, confirmPassword).has_value();
}

QString AccountPages::marketingApex() const
{
    return m_relaySettings.endpoint().kind() == RelayEndpoint::Kind::China
               ? AccountBuildSettings::websiteChinaBase()
               : AccountBuildSettings::websiteGlobalBase();
}

bool AccountPages::openWebPage(const QUrl &url) const
{
    return m_urlOpener.open(url);
}
