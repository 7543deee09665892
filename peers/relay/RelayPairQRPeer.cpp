/*
 * Answers the two pairing requests of a relay peer from one list of issued codes. An init request
 * appends a code to m_codes, claim() marks one with a daemon token, and a status poll reads that
 * mark. Both routes run as callbacks on the peer, so a claim shows in the first poll handled after
 * it.
 */
#include "RelayPairQRPeer.h"

#include "RelayPeer.h"

#include <QTimeZone>
#include <QUrl>

RelayPairQRPeer::RelayPairQRPeer(RelayPeer &relay, QObject *parent) : QObject(parent), m_relay(relay)
{
    m_relay.on("POST", "/api/daemons/pair-qr-init", [this](const RelayPeerRequest &request) {
        // Scripted failures go first, one per request, before the body is checked; they issue no
        // code.
        if (!m_failures.isEmpty()) {
            const auto [status, body] = m_failures.takeFirst();
            return RelayPeerReply::jsonText(status, body);
        }
        const nlohmann::json body = request.json();
        if (!body.is_object() || !body.contains("machine_uuid") || !body["machine_uuid"].is_string())
            return RelayPeerReply::json(400, {{"error", "machine_uuid required"}});
        Code code;
        // The count makes each token distinct, even within one millisecond: the first starts with
        // qr+1, the second with qr+2.
        code.token = QStringLiteral("qr+%1&k=%2").arg(m_codes.size() + 1).arg(QDateTime::currentMSecsSinceEpoch());
        code.expiresAt = QDateTime::currentDateTimeUtc().addSecs(m_lifetime);
        // Both values go in through a single arg() call, since a second call would take the %2 of
        // an escape such as %2F for its place marker.
        code.qrPayload = QStringLiteral("vorlix://pair?relay=%1&token=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_relay.baseUrl().toString())),
                                  QString::fromLatin1(QUrl::toPercentEncoding(code.token)));
        code.request = body;
        m_codes.append(code);
        return RelayPeerReply::json(200, {{"token", code.token.toStdString()},
                                          {"expires_at", code.expiresAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
                                          {"qr_payload", code.qrPayload.toStdString()}});
    });
    m_relay.on("GET", "/api/daemons/pair-qr-status", [this](const RelayPeerRequest &request) {
        const QString token = request.queryValue(QStringLiteral("token"));
        // Recorded before the lookup, so unknown tokens are listed too.
        m_polled.append(token);
        for (const Code &code : m_codes) {
            if (code.token != token || !code.claimedWith)
                continue;
            return RelayPeerReply::json(200, {{"claimed", true}, {"daemon_token", code.claimedWith->toStdString()}});
        }
        return RelayPeerReply::json(200, {{"claimed", false}});
    });
}

void RelayPairQRPeer::failNextInit(int status, const QByteArray &body)
{
    m_failures.append({status, body});
}

bool RelayPairQRPeer::claim(const QString &token, const QString &daemonToken)
{
    for (Code &code : m_codes) {
        if (code.token == token) {
            // A second claim of the same token replaces the daemon token.
            code.claimedWith = daemonToken;
            return true;
        }
    }
    return false;
}
