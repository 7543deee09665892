#include "AccountSignOut.h"

#include "MainWindowRouter.h"

#include <Account/AccountSession.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QJSEngine>
#include <QQmlEngine>

AccountSignOut *AccountSignOut::create(QQmlEngine *, QJSEngine *)
{
    static AccountSignOut *instance = new AccountSignOut;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void AccountSignOut::signOut()
{
    RelayAuthTokenStore::clear();
    AccountSession::shared().markSignedOut();
    MainWindowRouter::shared().present(QStringLiteral("account-board"));
}
