#pragma once

#include <QString>

#include <optional>

// Whether an engaged automatic pane width may hold: the switch is on, the Live
// Terminal surface is shown and a pane is selected. The window need not be in
// front.
namespace MacAutoFitGate {

inline bool shouldHoldAutoFit(bool autoFitEnabled, bool surfaceActive, const std::optional<QString> &selectedPaneId)
{
    return autoFitEnabled && surfaceActive && selectedPaneId && !selectedPaneId->isEmpty();
}

} // namespace MacAutoFitGate
