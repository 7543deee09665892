#pragma once

#include "RelayDeviceApproval.h"

#include <QString>

#include <optional>

class JsonReader;

// The outcome of one enrolment request: the approval and the token issued.
struct EnrollmentWireResult {
    RelayDeviceApproval approval;
    QString token;

    // "status" and "token" required; the other approval fields optional.
    static std::optional<EnrollmentWireResult> read(JsonReader &reader);

    bool operator==(const EnrollmentWireResult &) const = default;
};
