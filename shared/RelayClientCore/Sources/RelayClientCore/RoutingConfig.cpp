/*
 * Builds, writes and reads a project's routing rules. Reading gives each plain field its own
 * fallback but takes the agents map as one unit. agentsUnreadable is not written by toJson, so a
 * caller has to look at it before sending the configuration back.
 */
#include "RoutingConfig.h"

#include <nlohmann/json.hpp>

const QString RoutingConfig::globalProject = QStringLiteral("*");

RoutingConfig RoutingConfig::defaults(const QString &project)
{
    RoutingConfig c;
    c.project = project;
    c.main = QStringLiteral("claude");
    c.updatedAt = 0;
    c.capabilityFitEnabled = true;
    // Only claude and cursor start enabled; the other four already hold a weight and a difficulty.
    c.agents = {
        {QStringLiteral("claude"), {50, RoutingDifficulty::Heavy, true}},
        {QStringLiteral("cursor"), {25, RoutingDifficulty::Heavy, true}},
        {QStringLiteral("codex"), {15, RoutingDifficulty::Standard, false}},
        {QStringLiteral("agy"), {25, RoutingDifficulty::Heavy, false}},
        {QStringLiteral("codebuddy"), {15, RoutingDifficulty::Standard, false}},
        {QStringLiteral("opencode"), {15, RoutingDifficulty::Standard, false}},
    };
    return c;
}

nlohmann::json RoutingConfig::toJson() const
{
    // Starts as an empty object because a default json value is null, which is what a
    // configuration without agents would otherwise write.
    nlohmann::json agentsObject = nlohmann::json::object();
    for (auto it = agents.cbegin(); it != agents.cend(); ++it)
        agentsObject[it.key().toStdString()] = it.value().toJson();
    nlohmann::json o = {{"project", project.toStdString()},
                        {"main", main.toStdString()},
                        {"agents", std::move(agentsObject)},
                        {"updatedAt", updatedAt}};
    // Left out when unset, so it reads back as unset and not as false.
    if (capabilityFitEnabled)
        o["capabilityFitEnabled"] = *capabilityFitEnabled;
    return o;
}

RoutingConfig readRoutingConfig(const nlohmann::json &object)
{
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    RoutingConfig c;
    c.project = lenient.optionalString("project").value_or(QStringLiteral("*"));
    c.main = lenient.optionalString("main").value_or(QStringLiteral("claude"));
    if (auto it = object.find("agents"); it != object.end() && !it->is_null()) {
        // Read as a whole: one value that is not an object gives the empty map.
        bool readable = it->is_object();
        // Checks every value before inserting any: {"claude": {}, "codex": 3} gives no agents and
        // sets agentsUnreadable, while a missing or null "agents" leaves the flag false.
        if (readable) {
            for (const auto &[key, value] : it->items())
                if (!value.is_object())
                    readable = false;
        }
        if (readable) {
            for (const auto &[key, value] : it->items())
                c.agents.insert(QString::fromStdString(key), readRoutingAgentConfig(value));
        } else {
            c.agentsUnreadable = true;
        }
    }
    c.updatedAt = lenient.optionalDouble("updatedAt").value_or(0);
    c.capabilityFitEnabled = lenient.optionalBool("capabilityFitEnabled");
    return c;
}
