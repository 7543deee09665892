#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class JsonReader;

// This device's approval state as the relay reports it (enrolment and the
// device status). Times and texts are carried as sent.
struct RelayDeviceApproval {
    QString status;  // "approved", "pending", "denied", ...
    std::optional<QString> requestId;
    std::optional<QString> fingerprint;
    std::optional<int64_t> deniedUntil;
    std::optional<QString> approverReadiness;
    std::optional<QString> pairingMode;
    std::optional<int64_t> expiresAt;

    // The device status reply: "status" required; "requestId" and
    // "pairingMode" are not read.
    static std::optional<RelayDeviceApproval> readStatus(JsonReader &reader);

    bool operator==(const RelayDeviceApproval &) const = default;
};
