#pragma once

#include "PackageInstaller.h"

#include <chrono>

// PackageKit's session interface on the session bus
// (org.freedesktop.PackageKit, org.freedesktop.PackageKit.Modify
// InstallPackageNames): the desktop's software installer confirms with the
// user, authorises and installs. Available when the service is on the bus or
// the bus can start it.
class PackageKitSessionInstaller final : public PackageInstaller {
public:
    static constexpr std::chrono::minutes installTimeLimit{15};

    bool available() override;
    QCoro::Task<Outcome> install(QStringList packageNames) override;
};
