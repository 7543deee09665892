/*
 * Finds out whether the daemon answers on its control socket and, if it does not, drives
 * provisioning, polls and service reloads until it runs or the tries are used up. There are two
 * independent ways through: a coroutine that a local attach awaits, and a timer-driven convergence
 * chain. Both go through the same reload, whose in-flight flag keeps them from overlapping. Every
 * resumption checks that the object still exists before touching a member.
 */
#include "DaemonReadiness.h"

#include "DaemonProvisioning.h"
#include "DaemonReload.h"
#include "DaemonStatusCycle.h"
#include "DaemonTool.h"
#include "EmbeddedDaemon.h"

#include <DaemonProvisionCore/DaemonSocketReadiness.h>
#include <DaemonProvisionCore/SocketReadinessWait.h>
#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

DaemonReadiness::DaemonReadiness(DaemonTool &tool, DaemonStatusCycle &status, DaemonProvisioning &provisioning,
                                 QObject *parent)
    : QObject(parent), m_tool(tool), m_status(status), m_provisioning(provisioning)
{
}

// Empty when the status holds no pid. The pid is copied first because the age is read on a worker
// of the status pool.
QCoro::Task<std::optional<double>> DaemonReadiness::currentPidAgeSeconds()
{
    const std::optional<int64_t> pid = m_status.pid();
    if (!pid)
        co_return std::nullopt;
    DaemonTool *tool = &m_tool;
    const int64_t value = *pid;
    auto reading = QtConcurrent::run(&tool->statusPool(), [tool, value] { return tool->processAgeSeconds(value); });
    co_return co_await reading;
}

QCoro::Task<bool> DaemonReadiness::waitForSocketReady()
{
    QPointer<DaemonReadiness> self(this);
    auto ageReading = currentPidAgeSeconds();
    std::optional<double> age = co_await std::move(ageReading);
    if (!self)
        co_return false;
    // A negative age, as a clock change could give, counts as a daemon that started just now.
    if (age && *age < 0)
        age = 0.0;
    // The budget counts pauses, not pings: a budget of 3 allows four pings and, at the default 300
    // ms, 900 ms of pauses.
    const int budget = SocketReadinessWait::maxAttempts(age);
    for (int pauses = 0;; ++pauses) {
        auto pinging = self->m_tool.pingControlSocket();
        const bool answered = co_await std::move(pinging);
        if (answered)
            co_return true;
        if (pauses == budget || !self)
            co_return false;
        auto pause = QCoro::sleepFor(self->m_pauses.socketRetry);
        co_await std::move(pause);
        if (!self)
            co_return false;
    }
}

// The cheapest check comes first: a socket that answers skips provisioning altogether. If this
// object goes away during a wait, the answer is notRunning.
QCoro::Task<DaemonReadinessOutcome> DaemonReadiness::ensureReadyForLocalAttach()
{
    QPointer<DaemonReadiness> self(this);
    auto firstPing = m_tool.pingControlSocket();
    if (co_await std::move(firstPing))
        co_return DaemonReadinessOutcome::ready;
    if (!self)
        co_return DaemonReadinessOutcome::notRunning;
    auto provisioning = self->m_provisioning.provisionIfNeeded();
    if (!co_await std::move(provisioning) || !self)
        co_return DaemonReadinessOutcome::notRunning;

    // Read after provisioning, which may have taken a while, and before the ping, so the decision
    // weighs the running state against a socket answer that is newer.
    const bool wasRunning = self->m_status.isRunning();
    auto secondPing = self->m_tool.pingControlSocket();
    const bool answered = co_await std::move(secondPing);
    if (!self)
        co_return DaemonReadinessOutcome::notRunning;
    switch (DaemonSocketReadiness::decide(wasRunning, answered)) {
    case DaemonSocketReadiness::ready:
        co_return DaemonReadinessOutcome::ready;
    case DaemonSocketReadiness::waitAndRecheck: {
        auto waiting = self->waitForSocketReady();
        co_return co_await std::move(waiting) ? DaemonReadinessOutcome::ready : DaemonReadinessOutcome::timedOut;
    }
    case DaemonSocketReadiness::notRunning:
        break;
    }
    // Each round polls before it reloads. The round with attempt 3 only polls, so a daemon that
    // stays down costs four polls, three reload requests and, by default, pauses of 4, 6 and 6
    // seconds.
    for (int attempt = 0;; ++attempt) {
        auto polling = self->m_status.pollAwaiting();
        co_await std::move(polling);
        if (!self)
            co_return DaemonReadinessOutcome::notRunning;
        if (self->m_status.isRunning()) {
            auto waiting = self->waitForSocketReady();
            const bool ready = co_await std::move(waiting);
            co_return ready ? DaemonReadinessOutcome::ready : DaemonReadinessOutcome::timedOut;
        }
        if (attempt == 3 || !EmbeddedDaemon::isTrusted(DaemonTool::binaryPath()))
            co_return DaemonReadinessOutcome::notRunning;
        // Not awaited: the fixed pause below gives the reload its time. If one is already under
        // way, this call does nothing and the round just waits for that one.
        self->forceReload();
        auto pause = QCoro::sleepFor(attempt == 0 ? self->m_pauses.firstReload : self->m_pauses.laterReload);
        co_await std::move(pause);
        if (!self)
            co_return DaemonReadinessOutcome::notRunning;
    }
}

QCoro::Task<> DaemonReadiness::forceReload()
{
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::daemonServiceInstall) || m_reloadInFlight)
        co_return;
    QPointer<DaemonReadiness> self(this);
    // Set before the first suspension, so a second call made during the reload returns at once. It
    // is cleared before the closing poll, whose callbacks may then ask for another reload.
    m_reloadInFlight = true;
    // Captured here, on the GUI thread; the reload itself runs on the tool's workers.
    DaemonReload::Effects effects = DaemonReload::Effects::system(m_tool, m_provisioning.serviceInstall());
    // The effects are copied into the job, so changing the pauses later does not affect a reload
    // that has begun.
    effects.loadRetryPause = m_pauses.loadRetry;
    QFuture<DaemonReload::Result> reloading
        = QtConcurrent::run(&m_tool.workPool(), [effects] { return DaemonReload::run(effects); });
    co_await reloading;
    if (!self)
        co_return;
    self->m_reloadInFlight = false;
    self->m_status.poll();
}

// Each step schedules a poll that calls the next one, until the daemon runs or three attempts are
// spent. The count is not reset when the daemon comes up; only restartConvergence gives the chain
// new attempts.
void DaemonReadiness::evaluateConvergenceStep()
{
    if (m_status.isRunning() || m_autostartAttempts >= 3)
        return;
    const bool first = m_autostartAttempts == 0;
    ++m_autostartAttempts;
    if (!EmbeddedDaemon::isTrusted(DaemonTool::binaryPath())) {
        // Reloading cannot help when the binary is rejected, so the failure is recorded and no
        // further step is scheduled.
        m_provisioning.recordFailure(DaemonProvision::Failure::replacementFailed);
        return;
    }
    forceReload();
    QPointer<DaemonReadiness> self(this);
    QTimer::singleShot(first ? m_pauses.firstReload : m_pauses.laterReload, this, [self] {
        if (!self)
            return;
        self->m_status.poll([self] {
            if (self)
                self->evaluateConvergenceStep();
        });
    });
}
