/*
 * Answers a relay peer's requests for computers, their ports, port pins and tunnels out of records
 * held in memory. Setters fill those records, and route handlers registered on the peer read them.
 * A handler checks the bearer token before it takes a scripted reply, and falls back to the stored
 * data when none is queued. Port requests can also be held: the peer announces the exchange, it
 * waits here under its computer's id, and a later release answers it.
 */
#include "RelayMacsPeer.h"

#include "RelayPeer.h"
#include "RelayPeerExchange.h"

#include <QPointer>

RelayMacsPeer::RelayMacsPeer(RelayPeer &peer, QObject *parent) : QObject(parent), m_peer(peer)
{
    // The handlers stay registered on the peer after this object is gone, so they capture a
    // guarded pointer and answer 503 then.
    const QPointer<RelayMacsPeer> self(this);
    m_peer.on("GET", "/api/daemons", [self](const RelayPeerRequest &request) {
        return self ? self->daemons(request) : RelayPeerReply::error(503, "computers gone");
    });
    m_peer.on("POST", "/api/tunnels", [self](const RelayPeerRequest &request) {
        return self ? self->tunnel(request) : RelayPeerReply::error(503, "computers gone");
    });
    connect(&m_peer, &RelayPeer::exchangeHeld, this, &RelayMacsPeer::held);
}

RelayMacsPeer::~RelayMacsPeer() = default;

QByteArray RelayMacsPeer::portsPath(int64_t id)
{
    return "/api/daemons/" + QByteArray::number(qlonglong(id)) + "/ports";
}

void RelayMacsPeer::putMac(const nlohmann::json &record)
{
    // The id is the key: a known one has its record replaced in place, keeping its position in the
    // list and its routes. A record without an id counts as id 0.
    const int64_t id = record.value("id", int64_t(0));
    for (nlohmann::json &mac : m_macs) {
        if (mac.value("id", int64_t(0)) == id) {
            mac = record;
            return;
        }
    }
    m_macs << record;
    // Each computer's own routes, so other routes under /api/daemons stay the peer's.
    const QPointer<RelayMacsPeer> self(this);
    m_peer.on("GET", portsPath(id), [self](const RelayPeerRequest &request) {
        return self ? self->portsGet(request) : RelayPeerReply::error(503, "computers gone");
    });
    m_peer.on("POST", "/api/daemons/" + QByteArray::number(qlonglong(id)) + "/pin-port",
              [self](const RelayPeerRequest &request) { return self ? self->pin(request) : RelayPeerReply::error(503, "computers gone"); });
}

void RelayMacsPeer::removeMac(int64_t id)
{
    // The computer's routes stay registered. They answer 404 from now on, because macId() no
    // longer finds the id, unless the token check or a scripted reply comes first.
    m_macs.removeIf([id](const nlohmann::json &mac) { return mac.value("id", int64_t(0)) == id; });
}

void RelayMacsPeer::setPorts(int64_t id, const nlohmann::json &reply)
{
    m_ports.insert(id, reply);
}

nlohmann::json RelayMacsPeer::ports(int64_t id) const
{
    return m_ports.value(id, nlohmann::json{{"ports", nlohmann::json::array()}});
}

void RelayMacsPeer::setTunnel(int64_t id, int64_t port, const nlohmann::json &reply)
{
    m_tunnelReplies.insert({id, port}, reply);
}

void RelayMacsPeer::scriptNext(Route route, const QList<RelayPeerReply> &replies)
{
    // Appends, so replies still queued from an earlier call are used first.
    m_scripted[int(route)] += replies;
}

void RelayMacsPeer::holdPorts(int64_t id, bool hold)
{
    if (hold) {
        m_holding.insert(id);
        m_peer.hold("GET", portsPath(id));
        return;
    }
    // Requests already waiting stay in m_held until releaseHeldPorts(); this only puts the normal
    // handler back for later ones.
    m_holding.remove(id);
    const QPointer<RelayMacsPeer> self(this);
    m_peer.on("GET", portsPath(id), [self](const RelayPeerRequest &request) {
        return self ? self->portsGet(request) : RelayPeerReply::error(503, "computers gone");
    });
}

void RelayMacsPeer::releaseHeldPorts(int64_t id, const std::optional<nlohmann::json> &reply)
{
    // Taking the list out first empties the entry, so an exchange held while these are being
    // answered joins a new list. The hold itself stays on.
    const QList<QPointer<RelayPeerExchange>> waiting = m_held.take(id);
    for (const QPointer<RelayPeerExchange> &exchange : waiting) {
        if (!exchange || exchange->isAnswered())
            continue;
        if (reply) {
            // A given reply bypasses portsGet(), which otherwise does the counting, so the request
            // is counted here. It also skips the token check and leaves the scripted queue
            // untouched.
            ++m_portRequests[id];
            exchange->reply(RelayPeerReply::json(200, *reply));
        } else {
            exchange->reply(portsGet(exchange->request()));
        }
    }
}

int RelayMacsPeer::heldPortRequests(int64_t id) const
{
    int count = 0;
    for (const QPointer<RelayPeerExchange> &exchange : m_held.value(id))
        count += exchange && !exchange->isAnswered() ? 1 : 0;
    return count;
}

void RelayMacsPeer::held(RelayPeerExchange *exchange)
{
    // The signal covers whatever the peer holds, so only exchanges on the ports path of a computer
    // being held are kept.
    for (const int64_t id : std::as_const(m_holding)) {
        if (exchange->request().encodedPath == portsPath(id)) {
            m_held[id] << exchange;
            return;
        }
    }
}

std::optional<RelayPeerReply> RelayMacsPeer::refusal(const RelayPeerRequest &request) const
{
    // Without a token set, nothing is refused.
    if (m_token && request.header("Authorization") != "Bearer " + *m_token)
        return RelayPeerReply::error(401, "unauthorized");
    return std::nullopt;
}

std::optional<RelayPeerReply> RelayMacsPeer::scripted(Route route)
{
    auto it = m_scripted.find(int(route));
    if (it == m_scripted.end() || it->isEmpty())
        return std::nullopt;
    return it->takeFirst();
}

std::optional<int64_t> RelayMacsPeer::macId(const RelayPeerRequest &request) const
{
    // For "/api/daemons/7/ports" the part at index 3 is "7". The id must also belong to a listed
    // computer.
    const QList<QByteArray> parts = request.encodedPath.split('/');
    // "", "api", "daemons", id, tail
    if (parts.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int64_t id = parts.at(3).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    for (const nlohmann::json &mac : m_macs) {
        if (mac.value("id", int64_t(0)) == id)
            return id;
    }
    return std::nullopt;
}

RelayPeerReply RelayMacsPeer::daemons(const RelayPeerRequest &request)
{
    ++m_daemonRequests;
    if (auto refused = refusal(request))
        return *refused;
    if (auto reply = scripted(Route::Daemons))
        return *reply;
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json &mac : m_macs)
        list.push_back(mac);
    return RelayPeerReply::json(200, list);
}

RelayPeerReply RelayMacsPeer::portsGet(const RelayPeerRequest &request)
{
    const std::optional<int64_t> id = macId(request);
    // Counted before the token check, so refused and scripted requests count too; those for an
    // unknown computer do not.
    if (id)
        ++m_portRequests[*id];
    if (auto refused = refusal(request))
        return *refused;
    if (auto reply = scripted(Route::Ports))
        return *reply;
    if (!id)
        return RelayPeerReply::error(404, "unknown computer");
    return RelayPeerReply::json(200, ports(*id));
}

RelayPeerReply RelayMacsPeer::pin(const RelayPeerRequest &request)
{
    if (auto refused = refusal(request))
        return *refused;
    const std::optional<int64_t> id = macId(request);
    const nlohmann::json body = request.json();
    if (!id)
        return RelayPeerReply::error(404, "unknown computer");
    if (!body.is_object() || !body.contains("port") || !body["port"].is_number_integer())
        return RelayPeerReply::error(400, "port required");
    const int64_t port = body["port"].get<int64_t>();
    // Recorded before the scripted reply is taken, so a pin that is made to fail still shows up
    // here but leaves the stored ports unchanged.
    m_pins << Pin{*id, port, QString::fromStdString(body.value("label", std::string()))};
    if (auto reply = scripted(Route::Pin))
        return *reply;
    // The port is shared from now on.
    nlohmann::json &stored = m_ports[*id];
    if (stored.contains("ports") && stored["ports"].is_array()) {
        // Changes the stored reply itself, so the next ports request shows the new origin. A port
        // that is not listed gets no entry.
        for (nlohmann::json &entry : stored["ports"]) {
            if (entry.value("port", int64_t(0)) == port)
                entry["origin"] = "pinned";
        }
    }
    return RelayPeerReply::json(200, {{"ok", true}});
}

RelayPeerReply RelayMacsPeer::tunnel(const RelayPeerRequest &request)
{
    if (auto refused = refusal(request))
        return *refused;
    const nlohmann::json body = request.json();
    if (!body.is_object() || !body.contains("daemonId") || !body.contains("localPort"))
        return RelayPeerReply::error(400, "daemonId and localPort required");
    const int64_t id = body.value("daemonId", int64_t(0));
    const int64_t port = body.value("localPort", int64_t(0));
    m_tunnels << TunnelRequest{id, port};
    if (auto reply = scripted(Route::Tunnel))
        return *reply;
    // A custom reply stays in place for repeated requests. Without one, id 7 and port 3000 give
    // the slug "t-7-3000"; the id is not checked against the listed computers.
    const auto custom = m_tunnelReplies.constFind({id, port});
    if (custom != m_tunnelReplies.constEnd())
        return RelayPeerReply::json(200, *custom);
    const std::string slug = "t-" + std::to_string(id) + "-" + std::to_string(port);
    return RelayPeerReply::json(200, {{"slug", slug}, {"url", "https://tunnel.vorlix.test/" + slug + "/"}});
}
