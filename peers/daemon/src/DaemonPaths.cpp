#include "DaemonPaths.h"

#include <QDir>

namespace DaemonPaths {

QString home()
{
    if (qEnvironmentVariableIsSet("VORLIX_HOME"))
        return qEnvironmentVariable("VORLIX_HOME");
    if (qEnvironmentVariableIsSet("MOSSY_LANTERN_HOME"))
        return qEnvironmentVariable("MOSSY_LANTERN_HOME");
    return QDir::homePath() + QStringLiteral("/.vorlix");
}

QString homeProblem()
{
    const QString h = home();
    if (h.isEmpty())
        return QStringLiteral("the home folder is empty (VORLIX_HOME or MOSSY_LANTERN_HOME is set to an empty value)");
    if (!QDir::isAbsolutePath(h))
        return QStringLiteral("the home folder is not an absolute path: %1").arg(h);
    return {};
}

QString daemonFolder() { return home() + QStringLiteral("/daemon"); }
QString controlSocket() { return daemonFolder() + QStringLiteral("/control.sock"); }
QString tmuxSocket() { return daemonFolder() + QStringLiteral("/tmux.sock"); }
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
