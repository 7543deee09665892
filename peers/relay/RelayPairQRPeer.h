#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class RelayPeer;

// The relay's pairing-code exchange on a relay peer:
//   POST /api/daemons/pair-qr-init {tmux_installed, machine_uuid, agent_cli_found?}
//        → {token, expires_at ("yyyy-MM-dd HH:mm:ss" UTC), qr_payload}
//   GET  /api/daemons/pair-qr-status?token=T → {claimed, daemon_token?}
// Each code is a fresh token (with characters that need escaping in a query)
// whose payload names the relay and the token, valid for `lifetime`. claim()
// does what the phone app does on scanning: the next status poll for that
// token answers claimed with the daemon token. An unknown token answers
// {"claimed": false}. The next init replies can be scripted (429, 500, bodies).
class RelayPairQRPeer : public QObject {
    Q_OBJECT
public:
    struct Code {
        QString token;
        QString qrPayload;
        QDateTime expiresAt;
        nlohmann::json request;
        std::optional<QString> claimedWith;
    };

    explicit RelayPairQRPeer(RelayPeer &relay, QObject *parent = nullptr);

    void setLifetimeSeconds(int seconds) { m_lifetime = seconds; }
    // The next init is answered with this status and body instead of a code.
    void failNextInit(int status, const QByteArray &body);
    // The phone claimed the code: the daemon token it leaves for the computer.
    bool claim(const QString &token, const QString &daemonToken);

    QList<Code> codes() const { return m_codes; }
    // The tokens the status polls asked about, decoded, in order.
    QStringList polledTokens() const { return m_polled; }

private:
    RelayPeer &m_relay;
    int m_lifetime = 600;
    QList<QPair<int, QByteArray>> m_failures;
    QList<Code> m_codes;
    QStringList m_polled;
};
