/*
 * Builds relay clients from the endpoint the settings hold at the moment of each call.
 */
#include "DeviceRelayAccess.h"

#include <Account/RelaySettings.h>
#include <RelayClientCore/RelayClient.h>

DeviceRelayAccess::DeviceRelayAccess(RelaySettings &relaySettings, QNetworkAccessManager *session)
    : m_relaySettings(relaySettings), m_session(session)
{
}

QUrl DeviceRelayAccess::relayBase() const
{
    return m_relaySettings.endpoint().baseURL();
}

RelayClient DeviceRelayAccess::tokenClient(const QString &token) const
{
    return RelayClient(relayBase(), RelayClient::Credential::withToken(token), m_session);
}

std::optional<QString> DeviceRelayAccess::read(const TokenSource &source)
{
    // The source must hold a function, since calling an empty std::function throws. An empty token
    // becomes nullopt, so callers need to test only the optional.
    std::optional<QString> token = source();
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}
