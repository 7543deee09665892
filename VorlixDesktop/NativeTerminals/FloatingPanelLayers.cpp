/*
 * Derives the visible layers from the viewer state, load state and prompt alone, keeping nothing
 * between calls.
 */
#include "FloatingPanelLayers.h"

FloatingPanelLayers FloatingPanelLayers::decide(const ViewerState &state, const LoadState &load,
                                                const std::optional<AwaitingPrompt> &visibleAwaiting)
{
    FloatingPanelLayers layers;
    layers.paneEnded = state.kind() == ViewerState::Kind::PaneEnded;
    layers.composer = !layers.paneEnded;
    // Once the pane has ended, the loading, empty and awaitingCard flags stay false, whatever the
    // load state or a leftover prompt says.
    if (layers.paneEnded)
        return layers;
    layers.loading = load.isLoading();
    layers.empty = load.isEmpty();
    // Team signals and bare attention markers have nothing to answer here.
    layers.awaitingCard = visibleAwaiting
                          && visibleAwaiting->selectionStyle != ApprovalSelectionStyle::CrewSignal
                          && visibleAwaiting->selectionStyle != ApprovalSelectionStyle::Attention;
    return layers;
}
