/*
 * Reads and writes a resolved event under two required keys; the outcome stays free text, so an
 * unfamiliar one is passed on and not refused.
 */
#include "DeviceApprovalResolvedEvent.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<DeviceApprovalResolvedEvent> DeviceApprovalResolvedEvent::read(JsonReader &reader)
{
    DeviceApprovalResolvedEvent e;
    e.requestId = reader.requiredString("requestId");
    e.outcome = reader.requiredString("outcome");
    if (!reader.ok())
        return std::nullopt;
    return e;
}

nlohmann::json DeviceApprovalResolvedEvent::toJson() const
{
    return {{"requestId", requestId.toStdString()}, {"outcome", outcome.toStdString()}};
}
