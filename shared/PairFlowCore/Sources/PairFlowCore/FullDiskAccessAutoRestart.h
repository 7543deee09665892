#pragma once

#include <optional>

// The one restart that applies a Full Disk Access grant seen during a run.
namespace FullDiskAccessAutoRestart {

// True when the grant went from false (not unknown) to true and no restart happened yet.
bool shouldAutoRestart(std::optional<bool> previous, bool current, bool alreadyRestarted);

} // namespace FullDiskAccessAutoRestart
