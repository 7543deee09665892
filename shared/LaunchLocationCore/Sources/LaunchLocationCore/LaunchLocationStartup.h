#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// The move offer at start-up: only for an app running from a mounted volume
// or from Downloads; a release build first lets its daemon become ready.
namespace LaunchLocationStartup {

using Action = std::function<QCoro::Task<>()>;

QCoro::Task<> offerAfterDaemonReadyIfNeeded(QString bundlePath, QString homeDirectory,
                                            std::optional<QString> originalBundlePath,
                                            std::optional<QString> buildChannel, Action provision, Action offer);

} // namespace LaunchLocationStartup
