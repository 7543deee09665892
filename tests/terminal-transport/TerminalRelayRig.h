#pragma once

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <relay/RelayPeer.h>
#include <relay/RelayPeerTerminal.h>

#include <memory>

// Another computer's way in: a relay peer serving terminal attaches, and
// the app's relay settings pointed at it. Made afresh for each test.
struct TerminalRelayRig {
    RelayPeer peer;
    std::unique_ptr<RelayPeerTerminal> terminal;
    RelaySettings settings{nullptr};

    bool start()
    {
        if (!peer.start())
            return false;
        terminal = std::make_unique<RelayPeerTerminal>(peer);
        settings.setEndpoint(RelayEndpoint::custom(peer.baseUrl().toString()));
        return true;
    }
};
