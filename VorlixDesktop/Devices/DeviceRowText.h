#pragma once

#include <Foundation/ActionOutcome.h>
#include <DeviceApprovalCore/DeviceApprovalActionResult.h>
#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <DeviceApprovalCore/DevicePlatform.h>
#include <DeviceApprovalCore/UserDevice.h>

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// The lines the Devices page shows for a waiting request and an approved
// device, in the app's language (times in the desktop's locale). Everything
// from the relay is taken as plain text and every number is range-checked.
namespace DeviceRowText {

// " · ": a blank, a middle dot and a blank.
QString separator();

// The platform's name: the five known ones by name ("macos" is a computer),
// the empty one as an unknown device, any other its text capitalised.
QString platformName(const DevicePlatform &platform);

// "<location> · <ip>", or the address alone when the location is empty.
QString locationLine(const DeviceApprovalPendingRequest &request);

// How often the device asked, when worth saying: none below 2; above the
// range of a 32-bit integer, that range's end.
std::optional<int> askedCount(int64_t requestCount);
// "Asked N times", or empty.
QString askedLine(int64_t requestCount);

// The outcome of an approve or deny as the card's line shows it: none after
// a success, done (muted) for a request another approver handled, failed
// with `failure` (the relay's refusal, or why nothing was sent) otherwise.
ActionOutcome decisionOutcome(DeviceApprovalActionResult::Kind kind, const RelayFailure &failure = {});
// The line of a request this computer approved (or denied) that the relay
// still lists: it says so, done (muted).
ActionOutcome decidedOutcome(bool approved);

// The symbol of a failed section by the relay error rule that explained its
// failure (`code`, "" for none): this computer's daemon token, the account,
// or the connection.
QString failureIcon(const QString &code);

// "<platform> · GLOBAL approval · approved <when> · last active <when>", the
// parts without a value left out.
QString approvedLine(const UserDevice &device, int64_t nowMs, const QLocale &timeLocale = QLocale::system());

} // namespace DeviceRowText
