#include "StatusPoller.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DaemonProvisionCore/SocketReadinessWait.h>

#include <QCoroTimer>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

using namespace std::chrono_literals;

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
    if (age && *age < 0)
        age = 0.0;
    const int budget = SocketReadinessWait::maxAttempts(age);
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
