#pragma once

#include "DaemonReload.h"

#include <DaemonProvisionCore/DaemonReadinessOutcome.h>

#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <optional>

class DaemonProvisioning;
class DaemonStatusCycle;
class DaemonTool;

// Whether the local daemon answers, and bringing it back when it does not:
// the wait for its control socket (longer for a daemon that just started),
// the readiness a local terminal attach asks for (provisioning, a poll, up to
// four forced reloads of its service), one forced reload at a time, and the
// convergence after provisioning (up to three reloads while the daemon stays
// down). Part of the status poller, over the poller's collaborators.
class DaemonReadiness : public QObject {
    Q_OBJECT
public:
    // The waits between its tries (the app's own unless a test shortens them).
    struct Pauses {
        std::chrono::milliseconds socketRetry{300};  // between pings of a silent control socket
        std::chrono::milliseconds firstReload{4000};  // after the first forced reload, before its poll
        std::chrono::milliseconds laterReload{6000};  // after each later one
        std::chrono::milliseconds loadRetry = DaemonReload::bootstrapRetryPause;  // between starts of the service
    };

    DaemonReadiness(DaemonTool &tool, DaemonStatusCycle &status, DaemonProvisioning &provisioning,
                    QObject *parent = nullptr);

    // True when the control socket answered within the budget for the daemon's age.
    QCoro::Task<bool> waitForSocketReady();
    QCoro::Task<std::optional<double>> currentPidAgeSeconds();
    // Before a pane of this computer is attached through the local socket:
    // ready, timedOut (running, socket silent) or notRunning. Never throws.
    QCoro::Task<DaemonReadinessOutcome> ensureReadyForLocalAttach();
    // Reinstalls and restarts the daemon's service once (one at a time); a poll follows.
    QCoro::Task<> forceReload();
    bool reloadInFlight() const { return m_reloadInFlight; }
    // Starts the convergence afresh (a provisioning pass made the daemon usable).
    void restartConvergence() { m_autostartAttempts = 0; }
    // One convergence decision after a poll: up to three reloads while the daemon stays down.
    void evaluateConvergenceStep();
    int autostartAttempts() const { return m_autostartAttempts; }
    void setPauses(const Pauses &pauses) { m_pauses = pauses; }

private:
    DaemonTool &m_tool;
    DaemonStatusCycle &m_status;
    DaemonProvisioning &m_provisioning;
    Pauses m_pauses;
    int m_autostartAttempts = 0;
    bool m_reloadInFlight = false;
};
