#pragma once

#include <RelayClientCore/RelayDeviceApproval.h>

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>

// After this Mac was paired locally: enrol it as a device of the signed-in
// account and let the local daemon, which holds the pairing credential, vouch
// for the pending request until the relay approves it.
namespace DeviceSelfVouch {

inline constexpr int maxAttempts = 20;
inline constexpr double attemptInterval = 3.0;

// What one approval attempt needs; tests pass their own.
struct Dependencies {
    // Enrols this device; may throw.
    std::function<QCoro::Task<RelayDeviceApproval>()> enroll;
    // The local daemon's answer for the request id; never throws (an error is false).
    std::function<QCoro::Task<bool>(QString requestId)> selfVouch;
    std::function<QCoro::Task<>(double seconds)> sleep;
    // Whether the relay reports this device approved; never throws.
    std::function<QCoro::Task<bool>()> isApproved;
};

struct Outcome {
    enum class Kind { approved, unexpectedStatus, timedOut, alreadyApproved, enrollFailed };
    Kind kind = Kind::enrollFailed;
    int attempts = 0;  // approved: the attempt (from 1); timedOut: the attempts asked for
    QString status;    // unexpectedStatus: the enrolment's status

    bool operator==(const Outcome &) const = default;
};

// The relay at `relayBase`, the control socket and the clock of this app for
// the account's user id.
Dependencies live(const QUrl &relayBase, int64_t userId);

// Enrols once, then per attempt: the daemon's vouch, then the relay's status,
// then a pause (none after the last attempt). Never throws.
QCoro::Task<Outcome> approveThisMac(Dependencies dependencies, int maxAttempts, double interval);

// The entry point after a local pairing; never throws.
QCoro::Task<> afterLocalPairing(QUrl relayBase);

} // namespace DeviceSelfVouch
