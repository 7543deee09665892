#include "FirstLaunchPresentationCoordinator.h"

#include <Foundation/AppSignalBus.h>

#include <QPointer>
#include <QTimer>

FirstLaunchPresentationCoordinator &FirstLaunchPresentationCoordinator::shared()
{
    static FirstLaunchPresentationCoordinator *instance = new FirstLaunchPresentationCoordinator(AppSignalBus::shared());
    return *instance;
}

FirstLaunchPresentationCoordinator::FirstLaunchPresentationCoordinator(AppSignalBus &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

void FirstLaunchPresentationCoordinator::waitForSignInThenPresentSetup(std::function<void()> action)
{
    m_pendingSetup = true;
    if (m_observer)
        return;
    m_observer = connect(&m_bus, &AppSignalBus::posted, this, [this, action](const QString &name, const QVariant &) {
        if (name != QLatin1String(AppSignalBus::accountDidSignIn))
            return;
        // Run on a later turn of the event loop, as a main-actor task would.
        QTimer::singleShot(0, this, [self = QPointer(this), action] {
            if (!self || !self->m_pendingSetup)
                return;
            self->m_pendingSetup = false;
            disconnect(self->m_observer);
            self->m_observer = {};
            if (action)
                action();
        });
    });
}
