#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class RelayPeer;
class RelayPeerExchange;

// An account's computers on a relay peer, with the ports development servers
// listen on there and the relay's tunnels to them. Served:
//   GET  /api/daemons                    the computers (JSON array, in order)
//   GET  /api/daemons/{id}/ports         {"lanIp", "ports": [...]} of one computer
//   POST /api/daemons/{id}/pin-port      {port, label}: the port becomes pinned
//   POST /api/tunnels                    {daemonId, localPort} → {"slug", "url", "authUrl"?}
// With a bearer token set, a request without it answers 401. An unknown
// computer answers 404. Any route can be given its next replies (failures,
// delays), and one computer's port requests can be held until the test lets
// them go. What the client sent is recorded here in order.
class RelayMacsPeer : public QObject {
    Q_OBJECT
public:
    enum class Route { Daemons, Ports, Pin, Tunnel };

    struct Pin {
        int64_t daemonId = 0;
        int64_t port = 0;
        QString label;
    };
    struct TunnelRequest {
        int64_t daemonId = 0;
        int64_t localPort = 0;
    };

    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayMacsPeer(RelayPeer &peer, QObject *parent = nullptr);
    ~RelayMacsPeer() override;

    void setBearerToken(std::optional<QByteArray> token) { m_token = std::move(token); }

    // A computer record ({id, machineName, connected, revoked, ...}); a record
    // with an id already listed replaces it in place.
    void putMac(const nlohmann::json &record);
    void removeMac(int64_t id);
    // The computer's ports reply ({"lanIp", "ports"}); none set: no port.
    void setPorts(int64_t id, const nlohmann::json &reply);
    nlohmann::json ports(int64_t id) const;
    // The tunnel reply for a computer's port; none set: an https address of
    // the tunnel service.
    void setTunnel(int64_t id, int64_t port, const nlohmann::json &reply);

    // The next requests of a route get these replies, in turn.
    void scriptNext(Route route, const QList<RelayPeerReply> &replies);
    // Holds the computer's port requests from now on (true), or answers them
    // again (false); requests already held stay held until released.
    void holdPorts(int64_t id, bool hold);
    int heldPortRequests(int64_t id) const;
    // Answers the held port requests of a computer with `reply`, or with its
    // ports of this moment.
    void releaseHeldPorts(int64_t id, const std::optional<nlohmann::json> &reply = std::nullopt);

    const QList<Pin> &pins() const { return m_pins; }
    const QList<TunnelRequest> &tunnelRequests() const { return m_tunnels; }
    // Port requests answered (held ones once they are let go).
    int portRequests(int64_t id) const { return m_portRequests.value(id); }
    int daemonRequests() const { return m_daemonRequests; }

private:
    std::optional<RelayPeerReply> refusal(const RelayPeerRequest &request) const;
    std::optional<RelayPeerReply> scripted(Route route);
    std::optional<int64_t> macId(const RelayPeerRequest &request) const;
    RelayPeerReply daemons(const RelayPeerRequest &request);
    RelayPeerReply portsGet(const RelayPeerRequest &request);
    RelayPeerReply pin(const RelayPeerRequest &request);
    RelayPeerReply tunnel(const RelayPeerRequest &request);
    void held(RelayPeerExchange *exchange);
    static QByteArray portsPath(int64_t id);

    RelayPeer &m_peer;
    std::optional<QByteArray> m_token;
    QList<nlohmann::json> m_macs;
    QHash<int64_t, nlohmann::json> m_ports;
    QMap<QPair<int64_t, int64_t>, nlohmann::json> m_tunnelReplies;
    QHash<int, QList<RelayPeerReply>> m_scripted;
    QSet<int64_t> m_holding;
    QHash<int64_t, QList<QPointer<RelayPeerExchange>>> m_held;
    QHash<int64_t, int> m_portRequests;
    int m_daemonRequests = 0;
    QList<Pin> m_pins;
    QList<TunnelRequest> m_tunnels;
};
