/*
 * Works out what a group shows: its name, worded at the moment of the call, and its ports split by
 * origin through one shared filter that keeps their order.
 */
#include "MachinePortsGroup.h"

#include <Foundation/LanguageManager.h>

namespace {

QList<LocalServerPort> ofOrigin(const QList<LocalServerPort> &ports, PortOrigin origin)
{
    QList<LocalServerPort> out;
    for (const LocalServerPort &port : ports) {
        if (port.origin == origin)
            out << port;
    }
    return out;
}

} // namespace

QString MachinePortsGroup::name() const
{
    // A remote machine without a name stays unnamed.
    return machineName.isEmpty() && isLocal ? LanguageManager::text(QStringLiteral("macos.local_servers.this_mac"))
                                            : machineName;
}

QList<LocalServerPort> MachinePortsGroup::pinned() const
{
    return ofOrigin(ports, PortOrigin::Pinned);
}

QList<LocalServerPort> MachinePortsGroup::discovered() const
{
    return ofOrigin(ports, PortOrigin::Discovered);
}
