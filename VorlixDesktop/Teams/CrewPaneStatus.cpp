/*
 * Parses one status text into a CrewPaneStatus or gives nothing, with text that is not a JSON
 * object refused before any field is read.
 */
#include "CrewPaneStatus.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<CrewPaneStatus> CrewPaneStatus::fromJson(const QByteArray &text)
{
    const auto object = JsonReader::parseObject(text);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    CrewPaneStatus status;
    status.paneId = reader.requiredString("paneId");
    status.role = reader.optionalString("role");
    status.model = reader.optionalString("model");
    status.state = reader.optionalString("state");
    status.contextPct = reader.optionalDouble("contextPct");
    status.task = reader.optionalString("task");
    // Asked once after the last field, so status must not be handed out before this check.
    if (!reader.ok())
        return std::nullopt;
    return status;
}
