#include "AccountSession.h"

#include <Foundation/QmlStores.h>

#include "ActiveMachineStore.h"
#include "RelaySettings.h"


#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>

#include <QPointer>

AccountSession::AccountSession(RelaySettings &relaySettings, ActiveMachineStore &machines, QObject *parent)
    : QObject(parent), m_relaySettings(relaySettings), m_machines(machines)
{
    m_accountID = storedUserID();
    m_isSignedIn = m_accountID.has_value();
    m_state = m_isSignedIn ? IdentityState::Checking : IdentityState::SignedOut;
}


AccountSession *AccountSession::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<AccountSession>(engine);
}

std::optional<int64_t> AccountSession::storedUserID()
{
    const auto token = RelayAuthTokenStore::read();
    if (!token)
        return std::nullopt;
    return RelayAuthTokenStore::userID(*token);
}

void AccountSession::apply(bool signedIn, std::optional<int64_t> id, IdentityState state,
                           std::optional<AccountIdentity> identity)
{
    const bool signedInChanged = signedIn != m_isSignedIn;
    const bool idChanged = id != m_accountID;
    const bool stateChanged = state != m_state || identity != m_identity;
    m_isSignedIn = signedIn;
    m_accountID = id;
    m_state = state;
    m_identity = std::move(identity);
    if (signedInChanged)
        Q_EMIT isSignedInChanged();
    if (idChanged)
        Q_EMIT accountIDChanged();
    if (stateChanged)
        Q_EMIT identityStateChanged();
}

void AccountSession::refresh()
{
    const std::optional<int64_t> id = storedUserID();
    const bool unchanged = id == m_accountID;
    if (!id) {
        apply(false, std::nullopt, IdentityState::SignedOut, std::nullopt);
        return;
    }
    if (unchanged && m_state != IdentityState::SignedOut) {
        apply(true, id, m_state, m_identity);
        return;
    }
    apply(true, id, IdentityState::Checking, std::nullopt);
}

void AccountSession::markSignedIn(std::optional<int64_t> accountID, const QString &name,
                                  const std::optional<QString> &email)
{
    const std::optional<int64_t> id = accountID ? accountID : storedUserID();
    // Signed in always names an account.
    if (!id) {
        markSignedOut();
        return;
    }
    machines().accountChanged(id);
    apply(true, id, IdentityState::Validated, AccountIdentity{name, email});
    Q_EMIT accountChanged();
}

void AccountSession::markSignedOut()
{
    m_firstMacBootstrapOffered = false;
    apply(false, std::nullopt, IdentityState::SignedOut, std::nullopt);
    machines().accountChanged(std::nullopt);
    Q_EMIT accountChanged();
}

void AccountSession::validateStoredIdentity()
{
    validateStoredIdentityAsync();
}

QCoro::Task<> AccountSession::validateStoredIdentityAsync()
{
    if (!m_isSignedIn || m_isValidating || m_state != IdentityState::Checking)
        co_return;
    if (!m_accountID) {
        markSignedOut();
        co_return;
    }
    const std::optional<int64_t> startID = m_accountID;
    const std::optional<QString> startToken = RelayAuthTokenStore::read();
    m_isValidating = true;
    QPointer<AccountSession> self(this);
    const RelayClient client(relaySettings().endpoint().baseURL(), RelayClient::Credential::keychain());
    std::optional<RelayClient::Account> account;
    try {
        account = co_await client.me();
    } catch (const std::exception &) {
        // Unconfirmed: stays checking; the next showing asks again.
    }
    if (!self)
        co_return;
    m_isValidating = false;
    if (account && m_accountID && m_accountID == startID && RelayAuthTokenStore::read() == startToken)
        markSignedIn(account->id, account->displayName, account->email);
}
