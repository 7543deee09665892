/*
 * Plays a child process with a running flag: start() raises it, and finish(), called by the test
 * or by terminate(), lowers it and emits exited, at most once per successful start.
 */
#include "InMemoryPseudoTerminal.h"

#include <QTimer>

bool InMemoryPseudoTerminal::start(const Launch &launch, QString *error)
{
    m_launch = launch;
    if (!m_startFailure.isEmpty()) {
        if (error)
            *error = m_startFailure;
        // Cleared so that only one start fails.
        m_startFailure.clear();
        return false;
    }
    m_running = true;
    m_sizes.append(QSize(launch.columns, launch.rows));
    return true;
}

void InMemoryPseudoTerminal::terminate()
{
    ++m_terminateCount;
    if (!m_running)
        return;
    // Queued, so exited is not emitted from inside terminate().
    QTimer::singleShot(0, this, [this] { finish(0, false); });
}

void InMemoryPseudoTerminal::finish(int exitCode, bool hasExitCode)
{
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT exited(exitCode, hasExitCode);
}
