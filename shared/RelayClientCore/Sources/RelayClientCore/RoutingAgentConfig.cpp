/*
 * Writes one agent kind's routing rules as JSON and reads them back, with a missing "enabled"
 * leaving the agent off.
 */
#include "RoutingAgentConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>

nlohmann::json RoutingAgentConfig::toJson() const
{
    return {{"weight", weight}, {"maxDifficulty", wireValue(maxDifficulty).toStdString()}, {"enabled", enabled}};
}

RoutingAgentConfig readRoutingAgentConfig(const nlohmann::json &object)
{
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    RoutingAgentConfig c;
    // Only reading clamps, so -5 becomes 0 here, while toJson writes the weight as it stands.
    c.weight = std::max<int64_t>(0, lenient.optionalInt("weight").value_or(0));
    c.maxDifficulty = routingDifficultyLenient(lenient.optionalString("maxDifficulty").value_or(QString()));
    c.enabled = lenient.optionalBool("enabled").value_or(false);
    return c;
}
