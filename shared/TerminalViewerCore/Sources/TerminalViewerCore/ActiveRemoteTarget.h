#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The other machine whose panes a viewer shows: the relay's id of its daemon
// and its display name.
struct ActiveRemoteTarget {
    int64_t daemonId = 0;
    std::optional<QString> machineName;

    bool operator==(const ActiveRemoteTarget &) const = default;
};
