/*
 * Runs quitting as steps guarded by three flags: start() inspects the daemon's work, then either
 * stops it at once or waits for confirm(). terminateRequested follows only a reported stop or a
 * daemon that was not running. Both daemon calls answer through callbacks, which hold a QPointer
 * and do nothing once this object is gone.
 */
#include "StatusPanelQuitFlow.h"

#include <Supervision/StatusPoller.h>

#include <QPointer>

StatusPanelQuitFlow::StatusPanelQuitFlow(StatusPoller &poller, QObject *parent) : QObject(parent), m_poller(poller) {}

void StatusPanelQuitFlow::start()
{
    // Each stage has its own flag, so repeated clicks start no second inspection, question or
    // stop.
    if (m_isStoppingForQuit || m_inspecting || m_awaitingConfirmation)
        return;
    if (!m_poller.isRunning()) {
        terminate();
        return;
    }
    m_inspecting = true;
    QPointer<StatusPanelQuitFlow> self(this);
    m_poller.quit().inspect(m_poller.hasAgentRunning(), [self](DaemonQuitWork work) {
        if (!self)
            return;
        self->m_inspecting = false;
        if (work.kind == DaemonQuitWork::Kind::noLiveWork) {
            self->stopAndQuit();
            return;
        }
        const QString message = DaemonQuit::confirmationMessage(work);
        self->setAwaiting(true, message);
        emit self->confirmationRequested(message);
    });
}

void StatusPanelQuitFlow::confirm()
{
    if (!m_awaitingConfirmation)
        return;
    // Ending the wait first makes a second confirm() return early.
    setAwaiting(false, QString());
    stopAndQuit();
}

void StatusPanelQuitFlow::cancel()
{
    setAwaiting(false, QString());
}

void StatusPanelQuitFlow::stopAndQuit()
{
    setStopping(true);
    QPointer<StatusPanelQuitFlow> self(this);
    m_poller.quit().stopDaemon([self](bool stopped) {
        if (!self)
            return;
        // Reset after a failed stop too, so the user can try again.
        self->setStopping(false);
        if (stopped)
            self->terminate();
    });
}

void StatusPanelQuitFlow::setStopping(bool stopping)
{
    if (m_isStoppingForQuit == stopping)
        return;
    m_isStoppingForQuit = stopping;
    emit isStoppingForQuitChanged();
}

void StatusPanelQuitFlow::setAwaiting(bool awaiting, const QString &message)
{
    if (m_awaitingConfirmation == awaiting && m_confirmationMessage == message)
        return;
    m_awaitingConfirmation = awaiting;
    m_confirmationMessage = message;
    emit awaitingConfirmationChanged();
}

void StatusPanelQuitFlow::terminate()
{
    Q_EMIT terminateRequested();
}
