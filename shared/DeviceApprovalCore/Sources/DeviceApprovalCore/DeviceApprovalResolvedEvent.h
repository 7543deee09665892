/*
 * Carries which approval request was settled and how, as a plain value that can be read, written
 * and compared.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

class JsonReader;

// The resolution of one approval request.
struct DeviceApprovalResolvedEvent {
    QString requestId;
    QString outcome;

    static std::optional<DeviceApprovalResolvedEvent> read(JsonReader &reader);
    nlohmann::json toJson() const;

    bool operator==(const DeviceApprovalResolvedEvent &) const = default;
};
