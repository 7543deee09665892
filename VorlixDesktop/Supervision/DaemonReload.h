#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class DaemonTool;
class SpawnedProcess;

// One forced reload of the daemon's service, for a daemon that is installed
// but not run: waits for a service installation still under way, makes sure
// the service unit exists, stops a loaded job, starts it (retried), kicks it,
// and repairs up to three times. Each phase goes to the provisioning log as a
// "phase=reload.<name>" line, the repair outcome to standard error. Blocking:
// it runs on the tool's worker threads, one at a time.
class DaemonReload {
public:
    static constexpr std::chrono::milliseconds installWaitLimit{300000};
    static constexpr std::chrono::milliseconds installWaitStep{200};
    static constexpr int unloadChecks = 20;
    static constexpr std::chrono::milliseconds unloadCheckStep{100};
    static constexpr int bootstrapAttempts = 4;
    static constexpr std::chrono::milliseconds bootstrapRetryPause{300};
    static constexpr int maxRepairPasses = 3;

    // What the reload does to the system. On Linux the daemon's tool maps the
    // service onto the systemd user manager, or onto its own supervisor where
    // there is none; `system` wires these to it.
    struct Effects {
        std::function<bool()> installRunning;  // the handed-back service installation still runs
        std::function<bool()> unitExists;      // the service unit file is in place
        std::function<void()> installUnit;     // writes the unit ("daemon install-service"), waited for
        std::function<bool()> isLoaded;        // the service runs the daemon ("print")
        std::function<void()> unload;          // stops the job ("bootout")
        std::function<bool()> load;            // starts the job ("bootstrap"); true on success
        std::function<void()> kick;            // starts the job if it is not ("kickstart")
        std::function<void(std::chrono::milliseconds)> sleep;
        std::chrono::milliseconds loadRetryPause = bootstrapRetryPause;  // after each failed start
        std::function<void(const QString &line)> phaseLine;      // the provisioning log
        std::function<void(const QString &line)> standardError;  // the repair outcome

        static Effects system(DaemonTool &tool, std::shared_ptr<SpawnedProcess> serviceInstall);
    };

    struct Result {
        bool loaded = false;
        int repairPasses = 0;
    };

    static Result run(const Effects &effects);
};
