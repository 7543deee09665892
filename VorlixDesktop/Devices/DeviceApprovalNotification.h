#pragma once

#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <Platform/SystemNotification.h>

// The actionable notification of one device that asks to join the account:
// its category, its Approve and Deny buttons, and its texts.
namespace DeviceApprovalNotification {

inline constexpr char category[] = "com.quindarvel.vorlix-status.deviceApprovalRequest";
inline constexpr char approveAction[] = "com.quindarvel.vorlix-status.deviceApproval.approve";
inline constexpr char denyAction[] = "com.quindarvel.vorlix-status.deviceApproval.deny";

// Identified by the request id; a device denied before gets the warning
// title and asks for attention even when the user does not want to be
// disturbed. Title "New device wants to join your account", second line
// "<location> · <ip>", body "<platform> · <name> · code <fingerprint>".
SystemNotification forRequest(const DeviceApprovalPendingRequest &request);

} // namespace DeviceApprovalNotification
