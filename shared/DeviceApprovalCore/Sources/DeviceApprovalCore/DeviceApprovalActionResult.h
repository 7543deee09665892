#pragma once

#include <QString>

// How an approve or deny ended, as the user sees it.
struct DeviceApprovalActionResult {
    enum class Kind { Failed, Succeeded, AlreadyHandled };

    Kind kind = Kind::Succeeded;
    int status = 0;     // Failed only
    QString message;    // Failed only

    static DeviceApprovalActionResult failed(int status, const QString &message)
    {
        return {Kind::Failed, status, message};
    }
    static DeviceApprovalActionResult succeeded() { return {Kind::Succeeded, 0, {}}; }
    // Another device resolved the request first.
    static DeviceApprovalActionResult alreadyHandled() { return {Kind::AlreadyHandled, 0, {}}; }

    bool operator==(const DeviceApprovalActionResult &) const = default;
};
