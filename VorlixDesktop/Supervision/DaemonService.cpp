/*
 * Turns start, stop and restart requests into runs of the daemon's tool and reduces each result to
 * success or a reason. The mode is worked out afresh for each start or restart, so a unit file
 * that appears or disappears changes the next call without any state kept here. Only a restart of
 * the user's service leaves this path and goes through the shared clean restart.
 */
#include "DaemonService.h"

#include "DaemonTool.h"

#include <DaemonProvisionCore/DaemonRestart.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QFileInfo>

DaemonService::DaemonService(DaemonTool &tool) : m_tool(tool) {}

DaemonService::Mode DaemonService::modeFor(bool isolated)
{
    return isolated ? Mode::Supervisor : Mode::UserService;
}

DaemonService::Mode DaemonService::mode() const
{
    // The user's service only once there is a unit of it: the user's yes to
    // starting at login made one; until then the tool's supervisor runs it.
    if (!QFileInfo::exists(DesktopIsolation::daemonPlistPath(VorlixIdentity::userHome())))
        return Mode::Supervisor;
    // An isolated instance stays with the supervisor even when a unit file exists.
    return modeFor(DesktopIsolation::isIsolated());
}

QStringList DaemonService::startArguments(Mode mode)
{
    if (mode == Mode::Supervisor)
        return {QStringLiteral("daemon"), QStringLiteral("supervise"), QStringLiteral("--background")};
    return {QStringLiteral("daemon"), QStringLiteral("install-service")};
}

// The reason is the first text that is not blank: launch error, standard error, standard output,
// then a made-up sentence. A silent exit with status 3 from a stop reads "`vorlix daemon stop`
// ended with status 3"; a negative code is reported as a run that hit its time limit.
DaemonService::Outcome DaemonService::run(const QStringList &arguments)
{
    const DaemonCommandResult result = m_tool.commandWithSecret(arguments);
    if (result.launchError)
        return {false, *result.launchError};
    if (result.exitCode == 0)
        return {true, {}};
    // The tool says why on its standard error (or, failing that, its output).
    QString reason = result.standardError.trimmed();
    if (reason.isEmpty())
        reason = result.standardOutput.trimmed();
    if (reason.isEmpty())
        reason = result.exitCode < 0 ? QStringLiteral("`vorlix %1` did not finish in time").arg(arguments.join(QLatin1Char(' ')))
                                     : QStringLiteral("`vorlix %1` ended with status %2")
                                           .arg(arguments.join(QLatin1Char(' ')))
                                           .arg(result.exitCode);
    return {false, reason};
}

DaemonService::Outcome DaemonService::start()
{
    return run(startArguments(mode()));
}

DaemonService::Outcome DaemonService::stop()
{
    return run({QStringLiteral("daemon"), QStringLiteral("stop")});
}

DaemonService::Outcome DaemonService::perform(Command command)
{
    switch (command) {
    case Command::start:
        return start();
    case Command::stop:
        return stop();
    case Command::restart:
        // Restart leaves the switch so that the function ends in a return on every path.
        break;
    }
    return restart();
}

DaemonService::Outcome DaemonService::restart()
{
    if (mode() == Mode::Supervisor)
        return start();
    // Checked before anything is stopped, so a refusal leaves the daemon as it was.
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::daemonServiceInstall))
        return {false, QStringLiteral("this instance may not manage the daemon's user service")};
    const DaemonProvision::CleanRestartResult result = DaemonProvision::cleanRestart(m_tool.bin());
    // The message is dropped on success to keep the rule that a reason is empty when the call
    // worked.
    return {result.restarted, result.restarted ? QString() : result.message};
}
