/*
 * Answers device approval requests from two JSON arrays, the waiting requests and the account's
 * devices. Handlers check the bearer token first, then a scripted failure, and only then do their
 * work, so a scripted failure changes no state and is not seen by a caller with the wrong token.
 * Approving moves a request from the waiting list to the devices, denying only removes it, and
 * revoking marks a device in place. Both tokens must be set before use, because an unset token
 * refuses all requests to its endpoints.
 */
#include "RelayDevicePeer.h"

#include "RelayPeer.h"

#include <QDateTime>

namespace {

// "Bearer abc" gives "abc", 7 being the length of the prefix. A missing header or another scheme
// gives an empty array, which the callers treat as no token.
QByteArray bearerOf(const RelayPeerRequest &request)
{
    const QByteArray header = request.header("Authorization");
    return header.startsWith("Bearer ") ? header.mid(7) : QByteArray();
}

} // namespace

RelayDevicePeer::RelayDevicePeer(RelayPeer &peer) : m_peer(peer)
{
    // The most recent route wins: the revocation's prefix first, the named endpoints after it.
    m_peer.on("POST", "/api/devices/*", [this](const RelayPeerRequest &r) { return revoke(r); });
    m_peer.on("GET", "/api/devices/pending", [this](const RelayPeerRequest &r) {
        if (auto refused = refusedByDaemonToken(r))
            return *refused;
        // The scripted reply stays in the table, so it answers repeatedly until clearFailure().
        if (m_failures.contains(int(Endpoint::Pending)))
            return m_failures.value(int(Endpoint::Pending));
        return RelayPeerReply::json(200, {{"pending", m_pending}});
    });
    m_peer.on("POST", "/api/devices/approve", [this](const RelayPeerRequest &r) { return decide(r, QStringLiteral("approve")); });
    m_peer.on("POST", "/api/devices/deny", [this](const RelayPeerRequest &r) { return decide(r, QStringLiteral("deny")); });
    m_peer.on("GET", "/api/devices", [this](const RelayPeerRequest &r) {
        if (auto refused = refusedByAccountToken(r))
            return *refused;
        if (m_failures.contains(int(Endpoint::Devices)))
            return m_failures.value(int(Endpoint::Devices));
        return RelayPeerReply::json(200, {{"devices", m_devices}});
    });
    m_peer.on("POST", "/api/daemons/pair-code-init", [this](const RelayPeerRequest &r) {
        if (auto refused = refusedByAccountToken(r))
            return *refused;
        if (m_failures.contains(int(Endpoint::PairCode)))
            return m_failures.value(int(Endpoint::PairCode));
        // The same code and expiry go out on each call until setPairCode() changes them.
        return RelayPeerReply::json(200, {{"short_code", m_pairCode.toStdString()},
                                          {"expires_at", m_pairCodeExpiry.toStdString()}});
    });
}

nlohmann::json RelayDevicePeer::pendingRequest(const QString &requestId, const QString &deviceName,
                                               int64_t requestedAtMs, const nlohmann::json &overrides)
{
    // The device id is derived from the request id: "r0" belongs to "device-r0".
    nlohmann::json request = {
        {"requestId", requestId.toStdString()},
        {"deviceId", ("device-" + requestId).toStdString()},
        {"fingerprint", "4F2A-91C7"},
        {"platform", "ios"},
        {"deviceName", deviceName.toStdString()},
        {"appVersion", "3.1.0"},
        {"requestedAt", requestedAtMs},
        {"ip", "203.0.113.7"},
        {"ipLocation", "Lisbon, PT"},
        {"priorStatus", "first_seen"},
        {"requestCount", 1},
    };
    // Overrides replace whole top-level values and may add new keys. They must be a JSON object,
    // since update() throws on other types.
    request.update(overrides);
    return request;
}

QByteArray RelayDevicePeer::pendingReplyOfSize(qsizetype bytes, int *count)
{
    QByteArray body = R"({"pending":[)";
    // The spare room takes the last request, which may run past the asked size, and the closing
    // brackets.
    body.reserve(bytes + 1024);
    int made = 0;
    // Whole requests are added until the size is reached, so the body is never cut inside one. The
    // opening text has 12 bytes, so asking for 12 or fewer gives an empty list and a count of 0.
    while (body.size() < bytes) {
        if (made)
            body += ',';
        body += QByteArray::fromStdString(
            pendingRequest(QStringLiteral("r%1").arg(made), QStringLiteral("Phone of someone far away"), 500).dump());
        ++made;
    }
    if (count)
        *count = made;
    return body + "]}";
}

nlohmann::json RelayDevicePeer::approvedDevice(const QString &deviceId, const QString &deviceName,
                                               const nlohmann::json &overrides)
{
    nlohmann::json device = {
        {"deviceId", deviceId.toStdString()},
        {"fingerprint", "8C1E-77B0"},
        {"platform", "macos"},
        {"deviceName", deviceName.toStdString()},
        {"appVersion", "3.1.0"},
        {"status", "approved"},
        {"lastIp", "198.51.100.4"},
        {"requestCount", 1},
    };
    // As in pendingRequest(), overrides win over the plain values, and this is how decide() puts
    // in the real platform and fingerprint.
    device.update(overrides);
    return device;
}

void RelayDevicePeer::addPending(const nlohmann::json &request)
{
    m_pending.push_back(request);
}

// Leaves no trace in decisions(), and a later approve or deny of the same id answers 409. An
// unknown id changes nothing.
void RelayDevicePeer::removePending(const QString &requestId)
{
    nlohmann::json kept = nlohmann::json::array();
    for (const auto &request : m_pending) {
        if (request.value("requestId", std::string()) != requestId.toStdString())
            kept.push_back(request);
    }
    m_pending = kept;
}

void RelayDevicePeer::setPairCode(const QString &code, const QString &expiresAt)
{
    m_pairCode = code;
    m_pairCodeExpiry = expiresAt;
}

std::optional<RelayPeerReply> RelayDevicePeer::refusedByDaemonToken(const RelayPeerRequest &request) const
{
    const QByteArray bearer = bearerOf(request);
    // Told apart from a wrong token, since the two cases answer with different error texts.
    if (bearer.isEmpty())
        return RelayPeerReply::error(401, "daemon_token_required");
    if (bearer != m_daemonToken)
        return RelayPeerReply::error(401, "unknown daemon token");
    return std::nullopt;
}

std::optional<RelayPeerReply> RelayDevicePeer::refusedByAccountToken(const RelayPeerRequest &request) const
{
    // The check for an empty token matters: bearerOf() gives an empty array for a request without
    // a bearer, which would otherwise equal an unset account token.
    if (m_accountToken.isEmpty() || bearerOf(request) != m_accountToken)
        return RelayPeerReply::error(401, "unauthorized");
    return std::nullopt;
}

// Shared by approve and deny, which differ only in the failure looked up, the recorded action and
// the device added at the end.
RelayPeerReply RelayDevicePeer::decide(const RelayPeerRequest &request, const QString &action)
{
    if (auto refused = refusedByDaemonToken(request))
        return *refused;
    const Endpoint endpoint = action == QLatin1String("approve") ? Endpoint::Approve : Endpoint::Deny;
    // Answered before the waiting list is touched, so the request is still there to be decided
    // once the failure is cleared.
    if (m_failures.contains(int(endpoint)))
        return m_failures.value(int(endpoint));
    const nlohmann::json body = request.json();
    if (!body.is_object() || !body.contains("requestId") || !body["requestId"].is_string())
        return RelayPeerReply::error(400, "requestId required");
    const std::string requestId = body["requestId"].get<std::string>();
    nlohmann::json kept = nlohmann::json::array();
    // One pass both finds the request and builds the list without it. Should an id occur twice,
    // both entries leave and the last one is used.
    std::optional<nlohmann::json> decided;
    for (const auto &waiting : m_pending) {
        if (waiting.value("requestId", std::string()) == requestId)
            decided = waiting;
        else
            kept.push_back(waiting);
    }
    // Reached on a second decision for the same id, or after removePending(). Nothing is recorded.
    if (!decided)
        return RelayPeerReply::error(409, "request_already_handled");
    m_pending = kept;
    // Only decisions that took effect are listed, not refused or failed attempts.
    m_decisions.append({action, QString::fromStdString(requestId)});
    if (action == QLatin1String("approve")) {
        // The new device takes its id, name, platform and fingerprint from the request; the
        // remaining fields keep the plain values of approvedDevice().
        m_devices.push_back(approvedDevice(QString::fromStdString(decided->value("deviceId", std::string())),
                                           QString::fromStdString(decided->value("deviceName", std::string())),
                                           {{"platform", decided->value("platform", std::string())},
                                            {"fingerprint", decided->value("fingerprint", std::string())},
                                            {"approvedAt", QDateTime::currentMSecsSinceEpoch()}}));
    }
    return RelayPeerReply::json(200, {{"ok", true}});
}

RelayPeerReply RelayDevicePeer::revoke(const RelayPeerRequest &request)
{
    // "/api/devices/<deviceId>/revoke"
    const QString path = request.path();
    const QString prefix = QStringLiteral("/api/devices/");
    const QString suffix = QStringLiteral("/revoke");
    // The route's wildcard also matches other paths, which are turned away here. The length test
    // demands a non-empty id: "/api/devices/revoke" has 19 characters and passes both text tests
    // because they share a slash, but 13 + 7 = 20 rules it out.
    if (!path.startsWith(prefix) || !path.endsWith(suffix) || path.size() <= prefix.size() + suffix.size())
        return RelayPeerReply::error(404, "not_found");
    if (auto refused = refusedByAccountToken(request))
        return *refused;
    if (m_failures.contains(int(Endpoint::Revoke)))
        return m_failures.value(int(Endpoint::Revoke));
    // For "/api/devices/device-r0/revoke" this takes the 9 characters after the first 13,
    // "device-r0".
    const std::string deviceId = path.mid(prefix.size(), path.size() - prefix.size() - suffix.size()).toStdString();
    for (auto &device : m_devices) {
        if (device.value("deviceId", std::string()) == deviceId) {
            // The device stays in the list with its new status, so revoking it again also succeeds
            // and is recorded again.
            device["status"] = "revoked";
            m_revoked.append(QString::fromStdString(deviceId));
            return RelayPeerReply::json(200, {{"ok", true}});
        }
    }
    return RelayPeerReply::error(404, "device_not_found");
}
