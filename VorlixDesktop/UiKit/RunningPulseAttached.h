#pragma once

#include "InheritedAttached.h"
#include "RunningPulseClock.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// `RunningPulse.*` on any item: the shared pulse of the nearest
// RunningPulseDriver above it. Outside any driver the phase is false and the
// level 0, so nothing pulses.
class RunningPulseAttached : public InheritedAttached {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(RunningPulseClock *driver READ driver WRITE setDriver NOTIFY driverChanged)
    Q_PROPERTY(bool phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
public:
    explicit RunningPulseAttached(QObject *owner);

    RunningPulseClock *driver() const { return m_driver; }
    void setDriver(RunningPulseClock *driver);
    bool phase() const;
    double level() const;

Q_SIGNALS:
    void driverChanged();
    void phaseChanged();
    void levelChanged();

protected:
    void resolve() override;

private:
    std::optional<QPointer<RunningPulseClock>> m_setDriver;
    QPointer<RunningPulseClock> m_driver;
    QList<QMetaObject::Connection> m_driverConnections;
};
