#pragma once

#include <QDateTime>

#include <cstdint>
#include <optional>

// The deadline before which enrolment is not sent again after the relay
// rate-limited it: seconds since 1970 under "vorlix.deviceApproval.enrollRetryAfter"
// in user defaults, so it outlives the process.
namespace EnrollmentRetryGate {

inline constexpr char defaultsKey[] = "vorlix.deviceApproval.enrollRetryAfter";
// The longest wait the relay can ask for; longer requests are cut to this.
inline constexpr int64_t maxWaitSeconds = 24 * 60 * 60;

// Whole seconds left (at least 1), or absent once the deadline has passed
// (the key is then removed).
std::optional<int64_t> remainingSeconds(const QDateTime &now);
void setDeadline(double secondsSince1970);

} // namespace EnrollmentRetryGate
