#pragma once

#include <RelayClientCore/RoutingAgentConfig.h>
#include <WireCore/JsonReader.h>

#include <QMap>
#include <QString>

#include <optional>

// The routing rules of one project ("*" holds the account-wide rules). Agent
// kinds are kept as their wire texts, so unknown kinds survive a round trip.
struct RoutingConfig {
    QString project = QStringLiteral("*");
    QString main = QStringLiteral("claude");
    QMap<QString, RoutingAgentConfig> agents;
    double updatedAt = 0;
    std::optional<bool> capabilityFitEnabled;

    // Not on the wire: the reply held an "agents" value that could not be read,
    // so `agents` is empty in its place. Storing such a configuration would
    // erase every agent's rules on the relay, so it is refused.
    bool agentsUnreadable = false;

    static const QString globalProject;

    // The rules offered for a project that has none yet.
    static RoutingConfig defaults(const QString &project);

    bool operator==(const RoutingConfig &) const = default;

    nlohmann::json toJson() const;
};

// Never fails for a JSON object; each field falls back on its own.
RoutingConfig readRoutingConfig(const nlohmann::json &object);
