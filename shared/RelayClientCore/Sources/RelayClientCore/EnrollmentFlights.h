#pragma once

#include "EnrollmentWireResult.h"

#include <QCoroTask>
#include <QString>

#include <functional>

// At most one enrolment request in flight per key (relay, device and token):
// callers that come while one is in flight wait for it and get its outcome.
namespace EnrollmentFlights {

// Runs `operation` detached from the caller (cancelling a caller does not end
// it) unless a flight for `key` is already running; returns or throws its
// outcome. The key is forgotten as soon as the flight ends.
QCoro::Task<EnrollmentWireResult> run(const QString &key,
                                      std::function<QCoro::Task<EnrollmentWireResult>()> operation);

// Flights in progress, and the callers sharing the one for `key` (for tests).
int inFlight();
int participants(const QString &key);

} // namespace EnrollmentFlights
