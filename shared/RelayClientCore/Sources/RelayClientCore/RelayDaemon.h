#pragma once

#include <WireCore/JsonReader.h>

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// One Mac of the account as the relay knows it. Every field falls back on
// its own; only an entry that is not a JSON object fails.
struct RelayDaemon {
    int64_t id = 0;
    std::optional<QString> machineName;
    std::optional<QString> lastSeenAt;
    std::optional<QString> pairedAt;
    bool connected = false;
    bool revoked = false;
    std::optional<QString> daemonVersion;
    std::optional<QMap<QString, bool>> capabilities;

    // machineName when it holds more than spaces and tabs, else "Computer #<id>".
    QString displayName() const;
    // Whether the Mac's daemon can rename an agent group (1.1.227 or later;
    // an unreadable version is given the benefit of the doubt).
    bool supportsAgentGroupRename() const;

    bool operator==(const RelayDaemon &) const = default;

    nlohmann::json toJson() const;
};

std::optional<RelayDaemon> readRelayDaemon(JsonReader &reader);
