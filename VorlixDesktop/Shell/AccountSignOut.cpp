/*
 * Clears the stored token, marks the session signed out and shows the board before it emits
 * signedOut(), so whoever listens runs after all three steps.
 */
#include "AccountSignOut.h"

#include "MainWindowRouter.h"

#include <Account/AccountSession.h>
#include <Foundation/QmlStores.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

AccountSignOut::AccountSignOut(AccountSession &session, MainWindowRouter &router, QObject *parent)
    : QObject(parent), m_session(session), m_router(router)
{
}

AccountSignOut *AccountSignOut::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<AccountSignOut>(engine);
}

void AccountSignOut::signOut()
{
    RelayAuthTokenStore::clear();
    m_session.markSignedOut();
    m_router.present(QStringLiteral("account-board"));
    Q_EMIT signedOut();
}
