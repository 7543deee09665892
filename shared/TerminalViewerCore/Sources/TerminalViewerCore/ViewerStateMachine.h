#pragma once

#include "ViewerState.h"

#include <ControlPlaneCore/ConnectionState.h>
#include <ControlPlaneCore/PaneEntry.h>

#include <QString>

#include <optional>
#include <vector>

// Derives the one state a viewer shows from its connection, roster, selection
// and account facts. Account facts come first: a signed-out or inconsistent
// account, or a daemon that refuses the app's control token, hides a live
// roster, and signedOut wins over a mismatch, which wins over an unconfirmed
// account.
namespace ViewerStateMachine {

struct Inputs {
    ConnectionState connection;
    const std::vector<PaneEntry> *panes = nullptr;  // none reads as an empty roster
    std::optional<QString> selectedPaneId;
    bool selectedIsRunning = false;
    bool remoteSignedOut = false;
    bool localAccountMismatch = false;
    bool localAccountCorrupt = false;
    // This machine's daemon refused the app's control token.
    bool localDaemonRefused = false;
    bool localAccountUnreachable = false;
    int localAccountUnreachableAttempt = 0;
};

ViewerState derive(const Inputs &inputs);

} // namespace ViewerStateMachine
