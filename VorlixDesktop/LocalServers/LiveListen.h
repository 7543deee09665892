#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// One listening TCP socket of this computer, as the socket listing shows it.
struct LiveListen {
    std::optional<int64_t> pid;
    QString process;   // the command name; empty when the listing does not say
    QString bindAddr;  // "0.0.0.0" for any IPv4 address, IPv6 in brackets ("[::1]")
    bool reachable = false;  // bound to every interface
    bool operator==(const LiveListen &) const = default;
};
