/*
 * Runs through the inputs in order of precedence and returns at the first that settles the state:
 * account, then connection, then roster and selection. It keeps nothing between calls, so equal
 * inputs give equal states.
 */
#include "ViewerStateMachine.h"

#include <algorithm>

namespace ViewerStateMachine {

ViewerState derive(const Inputs &in)
{
    if (in.remoteSignedOut || in.localAccountCorrupt || in.localDaemonRefused)
        return ViewerState::signedOut();
    if (in.localAccountMismatch)
        return ViewerState::localAccountMismatch();
    if (in.localAccountUnreachable)
        return ViewerState::localAccountUnreachable(in.localAccountUnreachableAttempt);
    switch (in.connection.kind()) {
    case ConnectionState::Kind::Reconnecting:
        return ViewerState::reconnecting(in.connection.attempt());
    case ConnectionState::Kind::Idle:
    case ConnectionState::Kind::Connecting:
        return ViewerState::connecting();
    case ConnectionState::Kind::Unavailable:
        return ViewerState::daemonNotRunning();
    case ConnectionState::Kind::Connected:
        break;
    }
    // Comes before the selection check, so an empty roster gives noPanes even while a pane is
    // still selected.
    if (!in.panes || in.panes->empty())
        return ViewerState::noPanes();
    const ViewerState streaming = in.selectedIsRunning ? ViewerState::streamingRunning() : ViewerState::streamingIdle();
    if (!in.selectedPaneId)
        return streaming;
    // With panes A and B listed and C selected, the result is paneEnded, whatever
    // selectedIsRunning says.
    const bool listed = std::any_of(in.panes->begin(), in.panes->end(),
                                    [&](const PaneEntry &pane) { return pane.paneId == *in.selectedPaneId; });
    return listed ? streaming : ViewerState::paneEnded();
}

} // namespace ViewerStateMachine
