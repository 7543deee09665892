#include "LaunchLocationStartup.h"

#include "LaunchLocationCore.h"

namespace LaunchLocationStartup {

QCoro::Task<> offerAfterDaemonReadyIfNeeded(QString bundlePath, QString homeDirectory,
                                            std::optional<QString> originalBundlePath,
                                            std::optional<QString> buildChannel, Action provision, Action offer)
{
    if (LaunchLocationCore::classify(bundlePath, homeDirectory, originalBundlePath) == LaunchLocation::installed)
        co_return;
    if (buildChannel == QStringLiteral("release"))
        co_await provision();
    co_await offer();
}

} // namespace LaunchLocationStartup
