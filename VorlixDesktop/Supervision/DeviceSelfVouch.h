#pragma once

#include <ControlPlaneCore/CancellationToken.h>
#include <RelayClientCore/RelayDeviceApproval.h>

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>

// After this Mac was paired locally: enrol it as a device of the signed-in
// account and let the local daemon, which holds the pairing credential, vouch
// for the pending request until the relay approves it. Cancelled, the loop
// ends at once: its pause ends early and no further attempt is made.
namespace DeviceSelfVouch {

inline constexpr int maxAttempts = 20;
inline constexpr double attemptInterval = 3.0;

// What one approval attempt needs; tests pass their own.
struct Dependencies {
    // Enrols this device; may throw.
    std::function<QCoro::Task<RelayDeviceApproval>()> enroll;
    // The local daemon's answer for the request id; never throws (an error is false).
    std::function<QCoro::Task<bool>(QString requestId)> selfVouch;
    // A pause; ends early when the loop is cancelled.
    std::function<QCoro::Task<>(double seconds)> sleep;
    // Whether the relay reports this device approved; never throws.
    std::function<QCoro::Task<bool>()> isApproved;
};

struct Outcome {
    enum class Kind { approved, unexpectedStatus, timedOut, alreadyApproved, enrollFailed, cancelled };
    Kind kind = Kind::enrollFailed;
    // approved: the attempt (from 1); timedOut: the attempts asked for;
    // cancelled: the attempts made
    int attempts = 0;
    QString status;    // unexpectedStatus: the enrolment's status

    bool operator==(const Outcome &) const = default;
};

// The relay at `relayBase`, the control socket and the clock of this app for
// the account's user id; the pauses end when `cancellation` is cancelled.
Dependencies live(const QUrl &relayBase, int64_t userId, CancellationToken cancellation = {});

// Enrols once, then per attempt: the daemon's vouch, then the relay's status,
// then a pause (none after the last attempt). Once `cancellation` is
// cancelled no further call is made. Never throws.
QCoro::Task<Outcome> approveThisMac(Dependencies dependencies, int maxAttempts, double interval,
                                    CancellationToken cancellation = {});

// The entry point after a local pairing; never throws.
QCoro::Task<> afterLocalPairing(QUrl relayBase, CancellationToken cancellation = {});

} // namespace DeviceSelfVouch
