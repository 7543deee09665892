/*
 * Picks the base folder for the agents' files, asking for an isolated instance first, then for a
 * test host, and otherwise naming none.
 */
#include "AgentFilesHome.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QDir>

namespace AgentFilesHome {

std::optional<QString> base()
{
    if (const std::optional<DesktopIsolation::Context> isolated = DesktopIsolation::current())
        return isolated->accountHome;
    if (VorlixIdentity::isRunningInTestHost())
        return QDir::homePath();
    return std::nullopt;
}

} // namespace AgentFilesHome
