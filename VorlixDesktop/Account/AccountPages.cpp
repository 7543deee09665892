#include "AccountPages.h"

#include "AccountBuildSettings.h"
#include "DesktopUrlOpener.h"
#include "GoogleOAuthConfig.h"
#include "RelayAccountStore.h"
#include "RelaySettings.h"

#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QTimer>

AccountPages::AccountPages(QObject *parent) : QObject(parent) {}

namespace {

bool isSettled(const RelayAccountStore &store)
{
    return store.authKind() != RelayAccountStore::AuthKind::Authenticating
           && store.authKind() != RelayAccountStore::AuthKind::CheckingStoredSession;
}

// Deletes the store of a page that is gone, once no sign-in or check runs.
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
    QTimer::singleShot(AccountPages::settleLimitMs, store, &QObject::deleteLater);
}

} // namespace

RelayAccountStore *AccountPages::createAccountStore(QObject *owner) const
{
    if (!owner)
        return nullptr;
    auto *store = new RelayAccountStore(RelaySettings::shared().endpoint().baseURL(),
                                        RelayClient::Credential::keychain());
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    connect(owner, &QObject::destroyed, store, [store] { releaseWhenSettled(store); });
    return store;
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

QString AccountPages::marketingApex()
{
    return RelaySettings::shared().endpoint().kind() == RelayEndpoint::Kind::China
               ? AccountBuildSettings::websiteChinaBase()
               : AccountBuildSettings::websiteGlobalBase();
}

bool AccountPages::openWebPage(const QUrl &url)
{
    return DesktopUrlOpener::shared().open(url);
}
