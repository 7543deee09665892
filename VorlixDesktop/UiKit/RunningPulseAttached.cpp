/*
 * Resolves which pulse clock applies to an item, from its own setting or else the nearest
 * ancestor's, and forwards that clock's phase and level signals as its own. Setting a driver
 * re-resolves this object and those of its kind below it.
 */
#include "RunningPulseAttached.h"


RunningPulseAttached::RunningPulseAttached(QObject *owner) : InheritedAttached(owner)
{
    registerKind(&staticMetaObject);
    resolve();
}

void RunningPulseAttached::setDriver(RunningPulseClock *driver)
{
    if (m_setDriver && *m_setDriver == driver)
        return;
    m_setDriver = QPointer<RunningPulseClock>(driver);
    invalidateFromHere();
}

bool RunningPulseAttached::phase() const { return m_driver && m_driver->phase(); }

double RunningPulseAttached::level() const { return m_driver ? m_driver->level() : 0.0; }

void RunningPulseAttached::resolve()
{
    // The optional tells whether a driver was set, the pointer which one. A driver set to null
    // therefore ends the search too, leaving phase false and level 0.
    std::optional<QPointer<RunningPulseClock>> found = m_setDriver;
    if (!found) {
        walkAncestors([&](InheritedAttached *same, QObject *) {
            auto *pulse = static_cast<RunningPulseAttached *>(same);
            // Ancestors that merely inherit a driver are passed over; only an explicit setting
            // ends the walk.
            if (pulse && pulse->m_setDriver)
                found = pulse->m_setDriver;
            return found.has_value();
        });
    }
    RunningPulseClock *driver = found ? found->data() : nullptr;
    if (driver == m_driver)
        return;
    // Without this the previous clock's ticks would still be forwarded after the switch.
    for (const auto &c : std::as_const(m_driverConnections))
        disconnect(c);
    m_driverConnections.clear();
    m_driver = driver;
    if (driver) {
        m_driverConnections << connect(driver, &RunningPulseClock::phaseChanged, this,
                                       &RunningPulseAttached::phaseChanged);
        m_driverConnections << connect(driver, &RunningPulseClock::levelChanged, this,
                                       &RunningPulseAttached::levelChanged);
    }
    Q_EMIT driverChanged();
    Q_EMIT phaseChanged();
    Q_EMIT levelChanged();
}
