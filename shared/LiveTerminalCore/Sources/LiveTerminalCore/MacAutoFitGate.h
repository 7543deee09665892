#pragma once

#include <QString>

#include <optional>

// Whether an engaged auto-fit may hold: the setting is on, the surface is
// active and a pane is selected.
namespace MacAutoFitGate {
inline bool shouldHoldAutoFit(bool autoFitEnabled, bool surfaceActive, const std::optional<QString> &selectedPaneId)
{
    return autoFitEnabled && surfaceActive && selectedPaneId && !selectedPaneId->isEmpty();
}
}
