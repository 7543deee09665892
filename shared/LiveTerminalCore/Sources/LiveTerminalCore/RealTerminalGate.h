#pragma once

#include <QString>

#include <optional>

// Whether the terminal viewer places the web terminal: the raw-mode setting
// is on and a pane is selected.
namespace RealTerminalGate {
inline bool shouldUseRealTerminal(bool flagEnabled, const std::optional<QString> &selectedPaneId)
{
    return flagEnabled && selectedPaneId && !selectedPaneId->isEmpty();
}
}
