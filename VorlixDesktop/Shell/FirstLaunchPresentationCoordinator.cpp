/*
 * Waits for accountChanged and runs the given action on a later event-loop turn; m_pendingSetup
 * makes several changes before that turn run it once.
 */
#include "FirstLaunchPresentationCoordinator.h"

#include <Account/AccountSession.h>

#include <QPointer>
#include <QTimer>

FirstLaunchPresentationCoordinator::FirstLaunchPresentationCoordinator(AccountSession &session, QObject *parent)
    : QObject(parent), m_session(session)
{
}

void FirstLaunchPresentationCoordinator::waitForSignInThenPresentSetup(std::function<void()> action)
{
    m_pendingSetup = true;
    if (m_observer)
        return;
    m_observer = connect(&m_session, &AccountSession::accountChanged, this, [this, action] {
        // Run on a later turn of the event loop, as a main-actor task would.
        QTimer::singleShot(0, this, [self = QPointer(this), action] {
            if (!self || !self->m_pendingSetup)
                return;
            // Flag and connection are cleared before the action runs, so the action itself can
            // start a new wait.
            self->m_pendingSetup = false;
            disconnect(self->m_observer);
            self->m_observer = {};
            if (action)
                action();
        });
    });
}
