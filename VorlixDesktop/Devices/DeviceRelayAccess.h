#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class RelayClient;
class RelaySettings;

// How the Devices page's stores reach the relay: a client with a given token
// on the relay the settings name at that moment, and tokens read so that an
// empty one is none.
class DeviceRelayAccess {
public:
    using TokenSource = std::function<std::optional<QString>()>;

    // `session`: the network of the clients (the thread's shared one when null).
    DeviceRelayAccess(RelaySettings &relaySettings, QNetworkAccessManager *session);

    QUrl relayBase() const;
    RelayClient tokenClient(const QString &token) const;
    static std::optional<QString> read(const TokenSource &source);

private:
    RelaySettings &m_relaySettings;
    QNetworkAccessManager *m_session;
};
