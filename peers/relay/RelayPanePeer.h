#pragma once

#include "RelayMultipartForm.h"
#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class RelayPeer;

// The relay's pane endpoints on a relay peer, for the other machines of an
// account: each daemon id has a roster (PaneEntry JSON objects) and a text per
// pane. Served:
//   GET  /api/panes?daemonId=N            the roster, header X-Resolved-Daemon-Id: N
//   GET  /api/pane/snapshot?daemonId&paneId  {"content"}
//   POST /api/send {paneId,text,daemonId[,clientRequestId]}  the text is added to the pane's content
//   POST /api/send-key {paneId,keys:[k],daemonId}
//   POST /api/upload-image, /api/upload-file  multipart, answered with the stored paths
// Every request needs "Authorization: Bearer <token>" when a token is set
// (401 otherwise); an offline daemon answers 503 {"error"}; an unknown daemon
// or pane 404 {"error"}; a malformed body 400 {"error"}. What arrived is
// recorded byte for byte by the relay peer (requests()); the accepted sends,
// keys and uploads are kept here too, in order.
class RelayPanePeer {
public:
    struct Upload {
        QString path;  // "/api/upload-image" or "/api/upload-file"
        QString paneId;
        int64_t daemonId = 0;
        QString text;
        QList<RelayMultipartForm::Part> files;  // the "image" or "file" parts
    };
    struct Sent {
        QString paneId;
        int64_t daemonId = 0;
        QByteArray body;  // the JSON body as received
    };

    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayPanePeer(RelayPeer &peer);

    void setBearerToken(std::optional<QByteArray> token) { m_token = std::move(token); }
    void setRoster(int64_t daemonId, const nlohmann::json &panes);
    void setContent(int64_t daemonId, const QString &paneId, const QString &content);
    QString content(int64_t daemonId, const QString &paneId) const;
    // Offline: every request for this daemon answers 503 with this error text (none: no body).
    void setOffline(int64_t daemonId, std::optional<QString> error);
    // Back online after setOffline.
    void setOnline(int64_t daemonId);
    // The daemon id reported in X-Resolved-Daemon-Id instead of the asked one ("" leaves it empty).
    void setResolvedHeader(int64_t daemonId, QByteArray value);

    const QList<Sent> &texts() const { return m_texts; }
    const QList<Sent> &keys() const { return m_keys; }
    const QList<Upload> &uploads() const { return m_uploads; }

private:
    struct Daemon {
        QByteArray roster = "[]";  // compact JSON
        QMap<QString, QString> contents;
        std::optional<std::optional<QString>> offline;
        std::optional<QByteArray> resolvedHeader;
    };

    // The answer when the request may not go on: no bearer, no or an unknown daemon, an offline one.
    std::optional<RelayPeerReply> refusal(const RelayPeerRequest &request, std::optional<int64_t> daemonId) const;
    RelayPeerReply roster(const RelayPeerRequest &request);
    RelayPeerReply snapshot(const RelayPeerRequest &request);
    RelayPeerReply send(const RelayPeerRequest &request, bool key);
    RelayPeerReply upload(const RelayPeerRequest &request, const QString &path);

    RelayPeer &m_peer;
    std::optional<QByteArray> m_token;
    QHash<int64_t, Daemon> m_daemons;
    QList<Sent> m_texts;
    QList<Sent> m_keys;
    QList<Upload> m_uploads;
};
