// Per-project routing rules ("*" is the account-wide set).
#include "RelayClient.h"

#include "RelayPath.h"

#include <nlohmann/json.hpp>

namespace {

QString routingPath(const QString &project)
{
    // One query value: a project named "a&project=*" must not address the account-wide rules.
    // "*" means nothing in a query and is sent as it is.
    return QStringLiteral("/api/routing-config?project=")
           + RelayPath::queryValue(project).replace(QLatin1String("%2A"), QLatin1String("*"));
}

RoutingConfig decodeEnvelope(const QByteArray &body)
{
    return RelayClient::decode<RoutingConfig>(body, [](JsonReader &reader) -> std::optional<RoutingConfig> {
        const nlohmann::json *config = reader.requiredObject("config");
        if (!config)
            return std::nullopt;
        return readRoutingConfig(*config);
    });
}

}  // namespace

QCoro::Task<RoutingConfig> RelayClientRouting::fetchRoutingConfig(const QString &project) const
{
    const RelayClient self = client();
    const QByteArray body = co_await self.call("GET", routingPath(project));
    // Rules and agents come in any number: read off the main thread.
    auto reading = RelayClient::readAside(body, [](const QByteArray &bytes) { return decodeEnvelope(bytes); });
    co_return co_await reading;
}

QCoro::Task<RoutingConfig> RelayClientRouting::putRoutingConfig(const RoutingConfig &config) const
{
    const RelayClient self = client();
    if (config.agentsUnreadable)
        throw RelayError(-1, QStringLiteral("The routing rules could not be read, so they were not saved over."));
    const QString path = routingPath(config.project);
    const QByteArray body = RelayClient::jsonBody(config.toJson());
    const QByteArray reply = co_await self.call("PUT", path, body, false);
    co_return decodeEnvelope(reply);
}
