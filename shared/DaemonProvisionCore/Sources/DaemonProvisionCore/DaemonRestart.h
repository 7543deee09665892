#pragma once

#include "CleanRestartResult.h"
#include "DaemonProvision.h"
#include "RestartPlan.h"

#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Restarting the daemon safely: the restart transaction rendered by the new
// executable, whether the service runs, and a clean restart of the systemd
// user unit. Where no user systemd runs, the daemon runs under the tool's own
// supervisor, which keeps a locked pid file in the home folder.
namespace DaemonProvision {

inline constexpr char restartTransactionMarker[] = "vorlix daemon restart transaction";

using RunBinary = std::function<ProcessRun(const QString &path, const QStringList &arguments)>;
// `systemctl --user <arguments>` with its output captured.
using RunLaunchctl = std::function<DesktopIsolation::LaunchctlResult(const QStringList &arguments)>;

// Asks `renderer` for the restart script; none unless it exits 0 and prints a
// script holding the marker.
std::optional<QString> renderRestartTransaction(const QString &renderer, const QString &daemonBin,
                                                const QString &previousBin, const RunBinary &run = runBinaryCommand);

// The service's main pid from `systemctl --user show` output ("MainPID=", 0 = none).
std::optional<int64_t> launchdPid(const QString &showOutput);
// The unit of this instance's daemon ("<label>.service").
QString serviceUnit();
// The pid of a daemon that holds the lock of "<home>/daemon/daemon.pid".
std::optional<int64_t> supervisedDaemonPid(const QString &vorlixHome);
// Whether the daemon of `vorlixHome` runs: the systemd unit has a main pid, or
// the supervised daemon holds its pid file.
bool daemonIsRunning(const QString &vorlixHome);
bool daemonIsRunning(const QString &vorlixHome, const RunLaunchctl &runLaunchctl);
// The executable of a process, from /proc/<pid>/exe (" (deleted)" dropped).
std::optional<QString> runningProcessPath(int64_t pid);

struct CleanRestartEffects {
    RunLaunchctl runLaunchctl;
    std::function<std::optional<QString>(int64_t pid)> processPath;
    std::function<bool(int64_t pid)> terminate;
    std::function<void()> wait;
    static CleanRestartEffects system();
};
// Stops the unit's process when it is this install's daemon, waits until the
// unit is inactive (20 polls), and starts it again.
CleanRestartResult cleanRestart(const QString &daemonPath);
CleanRestartResult cleanRestart(const QString &daemonPath, const CleanRestartEffects &effects);

} // namespace DaemonProvision
