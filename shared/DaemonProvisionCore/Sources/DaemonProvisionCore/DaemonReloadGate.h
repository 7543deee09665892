#pragma once

// Keeps a forced reload of the daemon's service from racing a service
// installation that provisioning started, and bounds a reload's repairs.
namespace DaemonReloadGate {

inline constexpr double defaultMaxWaitSeconds = 300.0;
inline constexpr int defaultMaxRepairAttempts = 3;

inline bool mayReload(bool provisionInstallRunning, double waitedSeconds, double maxWaitSeconds = defaultMaxWaitSeconds)
{
    return !provisionInstallRunning || waitedSeconds >= maxWaitSeconds;
}

inline bool shouldRepair(bool loaded, int repairAttemptsUsed, int maxRepairAttempts = defaultMaxRepairAttempts)
{
    return !loaded && repairAttemptsUsed < maxRepairAttempts;
}

} // namespace DaemonReloadGate
