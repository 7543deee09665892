#pragma once

// A viewer world signed in to an account whose other machine the relay peer
// serves: two panes running claude, each with a line of text, and the
// viewer's machine set to that machine.

#include "ViewerModelWorld.h"

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace RelayMachineView {

// Returns the account token the relay peer expects.
inline QByteArray show(ViewerModelWorld &world, RelayPeer &relay, RelayPanePeer &panes, int64_t daemonId,
                       const QString &name, const QString &firstText, const QString &secondText)
{
    world.signIn(7);
    const QByteArray token = RelayAuthTokenStore::read()->toUtf8();
    panes.setBearerToken(token);
    panes.setRoster(daemonId,
                    ViewerModelWorld::relayRoster({QStringLiteral("%1"), QStringLiteral("%2")}, QStringLiteral("claude")));
    panes.setContent(daemonId, QStringLiteral("%1"), firstText);
    panes.setContent(daemonId, QStringLiteral("%2"), secondText);
    world.relaySettings.setEndpoint(RelayEndpoint::custom(relay.baseUrl().toString() + QStringLiteral("/")));
    world.machines.select(MachineTarget::remote(daemonId, name));
    return token;
}

} // namespace RelayMachineView
