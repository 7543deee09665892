/*
 * Takes the daemon's service through one blocking stop and start, using a table of replaceable
 * effects so that the sequence itself never touches the system directly. The order is fixed: wait
 * for a running installation, ensure the unit, stop what is loaded, start, kick, then check.
 * Success is judged by whether the daemon is found loaded at the end, not by what the start
 * command returned. Each stage is logged with the time since the start.
 */
#include "DaemonReload.h"

#include "DaemonTool.h"
#include "ProvisionLog.h"
#include "SpawnedProcess.h"

#include <DaemonProvisionCore/DaemonRestart.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

// The paths are resolved here and copied into the lambdas. The installation process is kept alive
// by its shared pointer, but the tool is held by plain pointer and must outlive every copy of the
// effects.
DaemonReload::Effects DaemonReload::Effects::system(DaemonTool &tool, std::shared_ptr<SpawnedProcess> serviceInstall)
{
    DaemonTool *runner = &tool;
    const QString home = VorlixIdentity::resolveHome();
    const QString unit = DesktopIsolation::daemonPlistPath(VorlixIdentity::userHome());
    const auto succeeded = [runner](const QStringList &arguments) {
        const auto run = runner->command(arguments);
        return run && run->status == 0;
    };
    Effects effects;
    effects.installRunning = [serviceInstall] { return serviceInstall && serviceInstall->isRunning(); };
    effects.unitExists = [unit] { return QFileInfo::exists(unit); };
    effects.installUnit = [succeeded] { succeeded({QStringLiteral("daemon"), QStringLiteral("install-service")}); };
    // The daemon holds its pid file locked whichever manager runs it.
    effects.isLoaded = [home] { return DaemonProvision::supervisedDaemonPid(home).has_value(); };
    effects.unload = [succeeded] { succeeded({QStringLiteral("daemon"), QStringLiteral("stop")}); };
    effects.load = [succeeded] { return succeeded({QStringLiteral("daemon"), QStringLiteral("install-service")}); };
    // Under the supervisor there is no unit to start: systemctl fails, which is ignored.
    effects.kick = [] {
        DesktopIsolation::runLaunchctl({QStringLiteral("start"), DaemonProvision::serviceUnit()});
    };
    effects.sleep = [](std::chrono::milliseconds pause) { QThread::msleep(ulong(pause.count())); };
    effects.phaseLine = [](const QString &line) { ProvisionLog::persistDiagnostic(line); };
    effects.standardError = [](const QString &line) {
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
    };
    return effects;
}

DaemonReload::Result DaemonReload::run(const Effects &effects)
{
    QElapsedTimer clock;
    clock.start();
    const auto phase = [&](const char *name) {
        effects.phaseLine(QStringLiteral("phase=reload.%1 elapsedMs=%2").arg(QLatin1String(name)).arg(clock.elapsed()));
    };
    // Gives up silently after four failed starts, because the isLoaded check that follows decides
    // the result. The pause also follows the last failure, so the default cost is 4 x 300 ms = 1.2
    // s.
    const auto load = [&] {
        for (int attempt = 0; attempt < bootstrapAttempts; ++attempt) {
            if (effects.load())
                return;
            effects.sleep(effects.loadRetryPause);
        }
    };

    phase("begin");
    if (effects.installRunning()) {
        QElapsedTimer waited;
        waited.start();
        // Checks every 200 ms for at most five minutes; after that the reload goes on even if the
        // installation is still running.
        while (effects.installRunning() && waited.elapsed() < installWaitLimit.count())
            effects.sleep(installWaitStep);
    }
    phase("install-wait.end");
    if (!effects.unitExists())
        effects.installUnit();
    phase("plist.end");
    // The stop may return before the daemon has released its pid file, so up to 20 checks 100 ms
    // apart allow it 2 s. The start follows in either case.
    if (effects.isLoaded()) {
        effects.unload();
        for (int check = 0; check < unloadChecks && effects.isLoaded(); ++check)
            effects.sleep(unloadCheckStep);
    }
    phase("bootout.end");
    load();
    phase("bootstrap.end");
    effects.kick();
    phase("kickstart.end");

    Result result;
    // The usual way out, with repairPasses left at 0 and nothing written to standard error.
    if (effects.isLoaded()) {
        result.loaded = true;
        phase("repair.end");
        return result;
    }
    // A pass repeats the start, with its own four tries, and the kick, but not the stop. Three
    // passes that fail throughout add 3 x 1.2 s = 3.6 s of pauses by default.
    while (result.repairPasses < maxRepairPasses && !result.loaded) {
        ++result.repairPasses;
        load();
        effects.kick();
        result.loaded = effects.isLoaded();
    }
    phase("repair.end");
    if (result.loaded) {
        effects.standardError(QStringLiteral("[daemon-reload] \u2713 job loaded after %1 repair pass(es)\n")
                                  .arg(result.repairPasses));
    } else {
        effects.standardError(QStringLiteral("[daemon-reload] \u2717 job still not loaded after %1 repair pass(es) "
                                             "\u2014 giving up this cycle\n")
                                  .arg(maxRepairPasses));
    }
    return result;
}
