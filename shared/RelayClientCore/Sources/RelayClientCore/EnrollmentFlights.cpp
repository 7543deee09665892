/*
 * Forwards its calls to one process-wide SingleFlight, which does the sharing by key.
 */
#include "EnrollmentFlights.h"

#include "SingleFlight.h"

namespace {

SingleFlight<EnrollmentWireResult> &flights()
{
    // Static, so that callers meet in the same object; with one per call, none would find
    // another's flight.
    static SingleFlight<EnrollmentWireResult> shared;
    return shared;
}

} // namespace

namespace EnrollmentFlights {

QCoro::Task<EnrollmentWireResult> run(const QString &key,
                                      std::function<QCoro::Task<EnrollmentWireResult>()> operation)
{
    return flights().run(key, std::move(operation));
}

int inFlight()
{
    return flights().inFlight();
}

int participants(const QString &key)
{
    return flights().participants(key);
}

} // namespace EnrollmentFlights
