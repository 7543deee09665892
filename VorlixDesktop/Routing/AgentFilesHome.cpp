#include "AgentFilesHome.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QDir>

namespace AgentFilesHome {

std::optional<QString> base()
{
    if (VorlixIdentity::isRunningInTestHost())
        return QDir::homePath();
    return std::nullopt;
}

} // namespace AgentFilesHome
