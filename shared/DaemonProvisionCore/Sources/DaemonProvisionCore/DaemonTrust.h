#pragma once

#include "ReleaseSignature.h"

#include <QString>

#include <optional>
#include <sys/types.h>

// Whether a daemon executable may run as this computer's daemon. A daemon the
// system's package manager put in place is trusted: the file and every folder
// above it belong to root (or `systemOwner`) and no one else can change them
// (a folder others may write into counts only with its sticky bit, which keeps
// them from replacing what root owns). The copy the app installs in the home
// folder is trusted while its bytes are those of such a shipped daemon. A
// release build that carries its detached release signature is trusted
// wherever it lies. Anything else, a copy the user could have changed among
// them, is refused.
namespace DaemonProvision {

bool isSystemInstalled(const QString &path, uid_t systemOwner = 0);
bool isTrustedDaemon(const QString &path, const std::optional<QString> &shipped, uid_t systemOwner = 0);

} // namespace DaemonProvision
