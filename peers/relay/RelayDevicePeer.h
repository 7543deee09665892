#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class RelayPeer;

// The relay's device approval on a relay peer: devices waiting to join an
// account, approved or denied with a computer's daemon token, and the
// account's devices with their revocation and pairing codes, with the
// account's token. Served:
//   GET  /api/devices/pending                {"pending": [...]}, newest added last
//   POST /api/devices/approve {requestId}    the request leaves the list and
//                                            its device joins the account's
//   POST /api/devices/deny    {requestId}    the request leaves the list
//   GET  /api/devices                        {"devices": [...]}
//   POST /api/devices/<deviceId>/revoke      the device's status becomes "revoked"
//   POST /api/daemons/pair-code-init         {"short_code", "expires_at"}
// A request that is not waiting (decided already) answers 409; an unknown
// device 404. Without a bearer the daemon-token endpoints answer 401
// {"error":"daemon_token_required"}, with another token than the daemon's
// 401 {"error":"unknown daemon token"}; the account-token ones 401
// {"error":"unauthorized"}. A failure scripted for an endpoint answers
// instead of it until it is cleared. Decisions and revocations are kept in
// the order they arrived; every request is recorded by the relay peer.
class RelayDevicePeer {
public:
    enum class Endpoint { Pending, Approve, Deny, Devices, Revoke, PairCode };
    struct Decision {
        QString action;  // "approve" or "deny"
        QString requestId;
        bool operator==(const Decision &) const = default;
    };

    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayDevicePeer(RelayPeer &peer);

    void setDaemonToken(const QByteArray &token) { m_daemonToken = token; }
    void setAccountToken(const QByteArray &token) { m_accountToken = token; }

    // A waiting request as the relay sends it; the fields not given take
    // plain values (platform "ios", first seen, asked once, from 203.0.113.7).
    static nlohmann::json pendingRequest(const QString &requestId, const QString &deviceName, int64_t requestedAtMs,
                                         const nlohmann::json &overrides = nlohmann::json::object());
    // A whole pending reply ({"pending": [...]}) of at least `bytes` bytes:
    // requests "r0", "r1", … as pendingRequest() makes them. Returns the
    // body and sets `count` to the number of requests in it.
    static QByteArray pendingReplyOfSize(qsizetype bytes, int *count);
    // An approved device of the account as the relay sends it.
    static nlohmann::json approvedDevice(const QString &deviceId, const QString &deviceName,
                                         const nlohmann::json &overrides = nlohmann::json::object());

    // A device asks to join (added at the end of the waiting list).
    void addPending(const nlohmann::json &request);
    // The request leaves the waiting list without a decision here (another approver, expiry).
    void removePending(const QString &requestId);
    nlohmann::json pending() const { return m_pending; }
    void setDevices(const nlohmann::json &devices) { m_devices = devices; }
    nlohmann::json devices() const { return m_devices; }
    void setPairCode(const QString &code, const QString &expiresAt);

    // Every request to the endpoint gets this reply until cleared.
    void setFailure(Endpoint endpoint, const RelayPeerReply &reply) { m_failures.insert(int(endpoint), reply); }
    void clearFailure(Endpoint endpoint) { m_failures.remove(int(endpoint)); }

    const QList<Decision> &decisions() const { return m_decisions; }
    const QStringList &revoked() const { return m_revoked; }

private:
    std::optional<RelayPeerReply> refusedByDaemonToken(const RelayPeerRequest &request) const;
    std::optional<RelayPeerReply> refusedByAccountToken(const RelayPeerRequest &request) const;
    RelayPeerReply decide(const RelayPeerRequest &request, const QString &action);
    RelayPeerReply revoke(const RelayPeerRequest &request);

    RelayPeer &m_peer;
    QByteArray m_daemonToken;
    QByteArray m_accountToken;
    nlohmann::json m_pending = nlohmann::json::array();
    nlohmann::json m_devices = nlohmann::json::array();
    QString m_pairCode = QStringLiteral("K7PQ4XZM");
    QString m_pairCodeExpiry = QStringLiteral("2030-01-01T00:10:00Z");
    QHash<int, RelayPeerReply> m_failures;  // by Endpoint
    QList<Decision> m_decisions;
    QStringList m_revoked;
};
