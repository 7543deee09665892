/*
 * Builds every path of the daemon by appending fixed names to the home folder QuickStatus gives.
 * Nothing is cached: each call asks for the home again. The functions join text and neither create
 * nor check a path, so callers make the folders themselves.
 */
#include "DaemonPaths.h"

#include "QuickStatus.h"

namespace DaemonPaths {

QString home()
{
    return QString::fromStdString(QuickStatus::home());
}

QString homeProblem()
{
    // DaemonRunner::run stops on a non-empty text before it builds a path from the home.
    return QString::fromStdString(QuickStatus::homeProblem());
}

QString daemonFolder() { return home() + QStringLiteral("/daemon"); }
// With the home /srv/v this gives /srv/v/daemon/control.sock.
QString controlSocket() { return daemonFolder() + QStringLiteral("/control.sock"); }
QString tmuxSocket() { return daemonFolder() + QStringLiteral("/tmux.sock"); }
QString tmuxSourceFile() { return daemonFolder() + QStringLiteral("/tmux-source.json"); }
QString windowSizeFile() { return daemonFolder() + QStringLiteral("/window-size.json"); }
QString pidFile() { return daemonFolder() + QStringLiteral("/daemon.pid"); }
QString supervisorPidFile() { return daemonFolder() + QStringLiteral("/supervisor.pid"); }
QString imagesFolder() { return daemonFolder() + QStringLiteral("/images"); }
QString logFile() { return daemonFolder() + QStringLiteral("/daemon.log"); }
QString toolLogFile() { return daemonFolder() + QStringLiteral("/tool.log"); }
QString controlTokenFile() { return daemonFolder() + QStringLiteral("/control-token.env"); }
QString relayLinkFile() { return daemonFolder() + QStringLiteral("/relay-link.json"); }
QString activityFile() { return daemonFolder() + QStringLiteral("/activity.json"); }
QString diagnosticsFile() { return home() + QStringLiteral("/diagnostics.json"); }
QString installedBinary() { return home() + QStringLiteral("/bin/vorlix"); }
QString crewFolder() { return home() + QStringLiteral("/crew"); }
QString crewBinFolder() { return crewFolder() + QStringLiteral("/bin"); }

} // namespace DaemonPaths
