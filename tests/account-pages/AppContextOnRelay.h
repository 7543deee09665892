#pragma once

#include <App/AppContext.h>
#include <relay/RelayPeer.h>

#include <memory>

// The app's composition root with its supervisor idle, on the loopback relay
// peer (null when the relay address is refused).
inline std::unique_ptr<AppContext> appContextOnRelay(const RelayPeer &relay)
{
    auto context = std::make_unique<AppContext>(AppContext::Options{StatusPoller::Startup::Manual});
    if (!context->relaySettings.applyCustomEndpoint(relay.baseUrl().toString()))
        return nullptr;
    return context;
}
