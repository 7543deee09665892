/*
 * Installs the daemon service, waits for the control socket to answer, and makes an auto-attach
 * attempt that leads to new preflight checks. The socket wait is a coroutine that derives a retry
 * budget from the age of the daemon process and then alternates pings and pauses. Reading that age
 * and running auto-attach happen on worker threads. The poller may be destroyed during a wait, so
 * a QPointer is checked before it is used again.
 */
#include "StatusPoller.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DaemonProvisionCore/SocketReadinessWait.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/ProcessRunner.h>

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <cstdio>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

using namespace std::chrono_literals;

// Returns before the daemon is up; the poll two seconds later picks up the result.
void StatusPoller::startDaemon()
{
    const QString bin = daemonBin();
    if (!QFileInfo::exists(bin)) {
        showError(QStringLiteral("Could not start the Vorlix daemon: binary not found at ") + bin
                  + QStringLiteral(".\n\nPlease reinstall VorlixDesktop.app."));
        return;
    }
    run({QStringLiteral("daemon"), QStringLiteral("install-service")});
    QPointer<StatusPoller> self(this);
    schedule(2.0, [self] {
        if (self)
            self->poll();
    });
}

// Any standard exception from the client counts as "not answering", so callers cannot tell a
// refused connection from a timeout. An override replaces the real client completely.
QCoro::Task<bool> StatusPoller::pingControlSocket()
{
    if (m_controlSocketPingOverride) {
        auto pinging = m_controlSocketPingOverride();
        co_return co_await std::move(pinging);
    }
    // The token reaches the daemon through the client, never a command line.
    ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), ControlPlaneClient::environmentToken(),
                              ControlPlaneClient::kProbeRequestTimeout);
    try {
        auto pinging = client.ping();
        co_await std::move(pinging);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<std::optional<double>> StatusPoller::currentPidAgeSeconds()
{
    if (m_pidAgeSecondsOverride)
        co_return m_pidAgeSecondsOverride();
    if (!m_pid)
        co_return std::nullopt;
    // Copied so that the worker does not read m_pid, which may change while it runs.
    const int64_t pid = *m_pid;
    auto reading = QtConcurrent::run([pid] { return pidAgeSeconds(pid); });
    co_return co_await reading;
}

QCoro::Task<bool> StatusPoller::waitForDaemonSocketReady()
{
    QPointer<StatusPoller> self(this);
    auto ageReading = currentPidAgeSeconds();
    std::optional<double> age = co_await std::move(ageReading);
    if (!self)
        co_return false;
    // An age of -3 becomes 0 and counts as just started, while a missing age stays missing and is
    // left to maxAttempts.
    if (age && *age < 0)
        age = 0.0;
    const int budget = SocketReadinessWait::maxAttempts(age);
    // The budget counts pauses, not pings: a budget of 2 gives three pings and two pauses of 300
    // ms, and a budget of 0 still gives one ping. The end test is an equality, so the budget must
    // not be negative.
    for (int pauses = 0;; ++pauses) {
        auto pinging = self->pingControlSocket();
        const bool answered = co_await std::move(pinging);
        if (answered)
            co_return true;
        if (pauses == budget || !self)
            co_return false;
        auto pause = QCoro::sleepFor(300ms);
        co_await std::move(pause);
        if (!self)
            co_return false;
    }
}

void StatusPoller::attemptAutoAttach()
{
    if (m_autoAttachAttempted)
        return;
    // Set before the launch, so a call made while the command runs does nothing. A failed launch
    // does not clear it here.
    m_autoAttachAttempted = true;
    const QString bin = daemonBin();
    // Starts from an empty environment, so variables of the desktop process reach the child only
    // if childEnvironment adds them.
    QProcessEnvironment base;
    base.insert(QStringLiteral("HOME"), QDir::homePath());
    base.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/local/sbin:/usr/bin:/bin:/usr/sbin:/sbin"));
    const QStringList environment = DesktopIsolation::childEnvironment(base).toStringList();
    QtConcurrent::run([bin, environment] {
        ProcessRequest request;
        request.program = bin;
        request.arguments = {QStringLiteral("daemon"), QStringLiteral("auto-attach"), QStringLiteral("--json")};
        request.environment = environment;
        request.timeout = 60s;
        const ProcessResult result = SystemProcessRunner::shared().run(request);
        // Only a failed launch skips the preflight checks. A timeout or an error exit still leads
        // to them, because the command may have changed something.
        if (result.outcome == ProcessResult::Outcome::FailedToStart)
            return false;
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(result.standardOutput);
        // Output that is not valid UTF-8 is dropped whole, and the log line then shows just its
        // prefix.
        if (decoder.hasError())
            text.clear();
        std::fputs(qPrintable(QStringLiteral("[auto-attach] ") + text.trimmed() + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        return true;
    }).then(this, [this](bool ran) {
        if (!ran)
            return;
        QPointer<StatusPoller> self(this);
        schedule(1.5, [self] {
            if (self)
                self->runPreflightChecks();
        });
    });
}
