#pragma once

#include <QString>

// The command a user types to install a package with this distribution's own
// tools, read from os-release ("ID" and "ID_LIKE").
namespace DistributionPackageCommand {

// "sudo apt install tmux", "sudo dnf install tmux", … for the os-release
// text; the apt form when the distribution is not recognised.
QString installCommand(const QString &osReleaseText, const QString &package);
// The same for this computer (/etc/os-release, else /usr/lib/os-release).
QString installCommand(const QString &package);

} // namespace DistributionPackageCommand
