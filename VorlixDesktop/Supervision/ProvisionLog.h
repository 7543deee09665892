#pragma once

#include <DaemonProvisionCore/DaemonProvision.h>

#include <QString>

#include <optional>

// The provisioning log ("daemon-provision.log"): one timestamped line per
// phase, failure and event of the supervisor's work on the daemon, appended
// whole so records never interleave.
namespace ProvisionLog {

// In VORLIX_DESKTOP_PROVISION_LOG_DIR when set, else the app's log folder.
QString path();
void persistDiagnostic(const QString &record);
// "failure=<raw> [disposition=<d>] reason=<reason>".
void persistFailure(DaemonProvision::Failure failure, const std::optional<QString> &disposition);
// Records that a build-smoke run skips provisioning, naming the home folder.
void recordBuildSmokeSkip();

} // namespace ProvisionLog
