#pragma once

#include "TerminalEndReason.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the takeover chrome of a terminal surface shows while this device does
// not hold control of its pane, and for a moment after it gets it back: the
// displacement (where the pane went), whether the user dismissed the dialog,
// whether a Take over waits for its confirmation, and the "You have control"
// toast. The chrome's rules are the member functions; the surface owns the
// value and its timers.
class MacTakeoverChromeModel {
public:
    enum class Face { Nothing, Toast, Dialog, LockBar };

    std::optional<TerminalEndReason::DisplacedElsewhere> displaced;
    bool dialogDismissed = false;
    bool pending = false;
    bool showToast = false;

    bool operator==(const MacTakeoverChromeModel &) const = default;

    Face face() const;
    bool openedThere() const { return displaced == TerminalEndReason::DisplacedElsewhere::openedThere; }

    // The coordinator announced a displacement: the dialog for the new reason.
    void displace(TerminalEndReason::DisplacedElsewhere elsewhere);
    // The peer confirmed a mode ("takeover" or "owned"; others change nothing).
    // True when the toast shows, so a hide of its own is due.
    bool confirmAuthority(const QString &mode);
    // Take over was pressed: the lock bar waits with its spinner.
    void requestTakeover();
    void keepWatching() { dialogDismissed = true; }
    // The pending Take over got no confirmation in time.
    void pendingTimedOut() { pending = false; }
    void hideToast() { showToast = false; }
};
