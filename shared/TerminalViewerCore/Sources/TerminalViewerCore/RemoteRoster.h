#pragma once

#include <ControlPlaneCore/PaneEntry.h>

#include <cstdint>
#include <optional>
#include <vector>

// One roster reply of the relay for another machine: its panes in the reply's
// order and the daemon id the relay says it answered for.
struct RemoteRoster {
    std::vector<PaneEntry> panes;
    std::optional<int64_t> resolvedDaemonId;

    bool operator==(const RemoteRoster &) const = default;
};
