/*
 * Decides from values the caller remembers; nothing is kept here between calls.
 */
#include "FullDiskAccessAutoRestart.h"

namespace FullDiskAccessAutoRestart {

bool shouldAutoRestart(std::optional<bool> previous, bool current, bool alreadyRestarted)
{
    return current && previous == std::optional<bool>(false) && !alreadyRestarted;
}

} // namespace FullDiskAccessAutoRestart
