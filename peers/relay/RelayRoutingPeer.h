#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class RelayPeer;

// The relay's routing rules on a relay peer, one configuration per project
// name ("*" holds the account-wide rules):
//   GET /api/routing-config?project=P   {"config": the stored rules}; a project
//                                       without any: an empty set of rules for it
//   PUT /api/routing-config?project=P   stores the body under P (the query
//                                       names the project, not the body), stamps
//                                       "updatedAt", answers {"config": the copy}
// With a bearer token set, a request without it answers 401. Replies can
// leave out "project" (as a relay that does not echo it), and a route can be
// given its next replies (failures). Every PUT is recorded with the project
// its query addressed.
class RelayRoutingPeer : public QObject {
    Q_OBJECT
public:
    enum class Route { Get, Put };
    struct Put {
        QString project;     // decoded from the query
        nlohmann::json body;
    };

    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayRoutingPeer(RelayPeer &peer, QObject *parent = nullptr);
    ~RelayRoutingPeer() override;

    void setBearerToken(std::optional<QByteArray> token) { m_token = std::move(token); }
    void setConfig(const QString &project, const nlohmann::json &config);
    std::optional<nlohmann::json> config(const QString &project) const;
    // Replies without the "project" member.
    void setOmitProjectInReplies(bool omit) { m_omitProject = omit; }
    void scriptNext(Route route, const QList<RelayPeerReply> &replies);

    const QList<Put> &puts() const { return m_puts; }
    int gets() const { return m_gets; }
    bool waitForPuts(int atLeast, int timeoutMs = 10000) const;

Q_SIGNALS:
    void stored(const QString &project);

private:
    RelayPeerReply get(const RelayPeerRequest &request);
    RelayPeerReply put(const RelayPeerRequest &request);
    std::optional<RelayPeerReply> refusal(const RelayPeerRequest &request, Route route);
    RelayPeerReply reply(const nlohmann::json &config) const;

    RelayPeer &m_peer;
    std::optional<QByteArray> m_token;
    QHash<QString, nlohmann::json> m_configs;
    bool m_omitProject = false;
    QHash<int, QList<RelayPeerReply>> m_scripted;
    QList<Put> m_puts;
    int m_gets = 0;
};
