/*
 * Holds one port record, with a strict reader function and a JSON writer as its two ways in and
 * out.
 */
#pragma once

#include <RelayClientCore/PortOrigin.h>
#include <WireCore/JsonReader.h>

#include <QString>

#include <cstdint>
#include <optional>

// One listening TCP port of one Mac. Read strictly.
struct LocalServerPort {
    int64_t port = 0;
    std::optional<int64_t> pid;
    QString process;
    QString bindAddr;
    bool reachable = false;
    bool listening = true;
    PortOrigin origin = PortOrigin::Pinned;

    // The port number alone is the identity, whatever the process or address.
    int64_t id() const { return port; }

    bool operator==(const LocalServerPort &) const = default;

    nlohmann::json toJson() const;
};

std::optional<LocalServerPort> readLocalServerPort(JsonReader &reader);
