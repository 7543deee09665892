/*
 * Converts a port record to JSON and back, using the same keys both ways. Reading fails on any
 * error the strict reader records.
 */
#include "LocalServerPort.h"

#include <nlohmann/json.hpp>

nlohmann::json LocalServerPort::toJson() const
{
    nlohmann::json o = {{"port", port},
                        {"process", process.toStdString()},
                        {"bindAddr", bindAddr.toStdString()},
                        {"reachable", reachable},
                        {"listening", listening},
                        {"origin", wireValue(origin).toStdString()}};
    // The key is left out when there is no pid, so it reads back as absent.
    if (pid)
        o["pid"] = *pid;
    return o;
}

std::optional<LocalServerPort> readLocalServerPort(JsonReader &reader)
{
    LocalServerPort p;
    p.port = reader.requiredInt("port");
    p.pid = reader.optionalInt("pid");
    p.process = reader.requiredString("process");
    p.bindAddr = reader.requiredString("bindAddr");
    p.reachable = reader.requiredBool("reachable");
    // A record without this key counts as listening.
    p.listening = reader.optionalBool("listening").value_or(true);
    // A missing origin keeps the default, Pinned. A word that portOriginFromWire does not know
    // fails the whole record.
    if (auto origin = reader.optionalString("origin")) {
        if (auto o = portOriginFromWire(*origin))
            p.origin = *o;
        else
            reader.failAt("origin", QStringLiteral("unknown value"));
    }
    if (!reader.ok())
        return std::nullopt;
    return p;
}
