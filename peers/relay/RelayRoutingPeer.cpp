/*
 * Keeps one JSON configuration per project name and serves it through a GET and a PUT route on the
 * peer. Both handlers note the request first, then ask refusal(), which may answer in their place;
 * only requests it lets through read or write m_configs. Successful answers are built by reply(),
 * which decides whether the project name is shown.
 */
#include "RelayRoutingPeer.h"

#include "RelayPeer.h"

#include <QDateTime>
#include <QPointer>

namespace {

RelayPeerReply routingError(int status, const char *code)
{
    return RelayPeerReply::json(status, nlohmann::json{{"error", code}});
}

} // namespace

RelayRoutingPeer::RelayRoutingPeer(RelayPeer &peer, QObject *parent) : QObject(parent), m_peer(peer)
{
    // Routes outlive this object in the peer: once it is gone they answer 503.
    const QPointer<RelayRoutingPeer> self(this);
    m_peer.on("GET", "/api/routing-config", [self](const RelayPeerRequest &request) {
        return self ? self->get(request) : routingError(503, "routing gone");
    });
    m_peer.on("PUT", "/api/routing-config", [self](const RelayPeerRequest &request) {
        return self ? self->put(request) : routingError(503, "routing gone");
    });
}

RelayRoutingPeer::~RelayRoutingPeer() = default;

void RelayRoutingPeer::setConfig(const QString &project, const nlohmann::json &config)
{
    m_configs.insert(project, config);
}

std::optional<nlohmann::json> RelayRoutingPeer::config(const QString &project) const
{
    const auto it = m_configs.constFind(project);
    if (it == m_configs.constEnd())
        return std::nullopt;
    return *it;
}

void RelayRoutingPeer::scriptNext(Route route, const QList<RelayPeerReply> &replies)
{
    // Appends to what is still queued for the route, so two calls with one reply each cover the
    // next two requests that get that far.
    m_scripted[int(route)] += replies;
}

bool RelayRoutingPeer::waitForPuts(int atLeast, int timeoutMs) const
{
    return RelayPeer::waitUntil([&] { return m_puts.size() >= atLeast; }, timeoutMs);
}

std::optional<RelayPeerReply> RelayRoutingPeer::refusal(const RelayPeerRequest &request, Route route)
{
    // The token and the project are checked before the queue, so a request answered 401 or 400
    // here does not use up a scripted reply.
    if (m_token && request.header("Authorization") != "Bearer " + *m_token)
        return routingError(401, "unauthorized");
    if (!request.hasQueryItem(QStringLiteral("project")))
        return routingError(400, "project_required");
    QList<RelayPeerReply> &next = m_scripted[int(route)];
    if (!next.isEmpty())
        return next.takeFirst();
    return std::nullopt;
}

RelayPeerReply RelayRoutingPeer::reply(const nlohmann::json &config) const
{
    // Erasing happens on a copy, so the stored configuration keeps its "project".
    nlohmann::json copy = config;
    if (m_omitProject)
        copy.erase("project");
    return RelayPeerReply::json(200, nlohmann::json{{"config", copy}});
}

RelayPeerReply RelayRoutingPeer::get(const RelayPeerRequest &request)
{
    ++m_gets;
    if (auto refused = refusal(request, Route::Get))
        return *refused;
    const QString project = request.queryValue(QStringLiteral("project"));
    const auto stored = m_configs.constFind(project);
    if (stored != m_configs.constEnd())
        return reply(*stored);
    // This default is not stored: config() still returns nullopt for the project after such a GET.
    return reply(nlohmann::json{{"project", project.toStdString()}, {"main", "claude"}, {"agents", nlohmann::json::object()},
                                {"updatedAt", 0}});
}

RelayPeerReply RelayRoutingPeer::put(const RelayPeerRequest &request)
{
    const QString project = request.queryValue(QStringLiteral("project"));
    // Recorded before any check, so puts() and waitForPuts() also count requests that are then
    // refused or have an invalid body.
    m_puts.append({project, request.json()});
    if (auto refused = refusal(request, Route::Put))
        return *refused;
    nlohmann::json config = request.json();
    if (!config.is_object())
        return routingError(400, "invalid_config");
    // The query wins over the body: a PUT to project=a with {"project":"b"} is stored under a and
    // says a.
    config["project"] = project.toStdString();
    config["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
    m_configs.insert(project, config);
    // Emitted after the insert, so a directly connected slot already reads the new rules through
    // config().
    Q_EMIT stored(project);
    return reply(config);
}
