#pragma once

#include <DaemonProvisionCore/ReleaseSignature.h>

#include <QString>

#include <QCoroTask>

#include <cstdint>

#include <functional>
#include <optional>

// The move offer at start-up: only for an app running from a mounted volume
// or from Downloads; a release build first lets its daemon become ready.
namespace LaunchLocationStartup {

using Action = std::function<QCoro::Task<>()>;

QCoro::Task<> offerAfterDaemonReadyIfNeeded(QString bundlePath, QString homeDirectory,
                                            std::optional<QString> originalBundlePath,
                                            std::optional<QString> buildChannel, Action provision, Action offer);

// The early start-up check: a release build that runs from elsewhere than
// the installed copy hands over to that copy when the build record at its
// end names a newer build and its release signature verifies. The copy to
// start instead of this one, or none. Reads the installed copy's last bytes,
// and the whole of it only when it would hand over.
std::optional<QString> canonicalHandoff(const QString &bundlePath, const QString &canonicalPath,
                                        const std::optional<QString> &buildChannel,
                                        std::optional<int64_t> runningBuild,
                                        const DaemonProvision::SignatureVerifier &verify);

} // namespace LaunchLocationStartup
