#pragma once

#include <Panes/PaneContentStore.h>

#include <TerminalViewerCore/AwaitingPrompt.h>
#include <TerminalViewerCore/ViewerState.h>

#include <optional>

// What a floating panel lays over and under its transcript for the state of
// its viewer: the loading and no-output notices while the pane runs, the
// ended notice with "Open a shell here" once it ended, the awaiting-you card
// for a prompt that offers answers, and the composer while the pane lives.
struct FloatingPanelLayers {
    bool paneEnded = false;
    bool loading = false;
    bool empty = false;
    bool awaitingCard = false;
    bool composer = true;

    static FloatingPanelLayers decide(const ViewerState &state, const LoadState &load,
                                      const std::optional<AwaitingPrompt> &visibleAwaiting);

    bool operator==(const FloatingPanelLayers &) const = default;
};
