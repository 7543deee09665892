#pragma once

#include <ControlPlaneCore/PaneEntry.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Where a pending composed message was meant to go, kept beside it: the
// machine (none for this one, else the other machine's daemon id) and the
// agent kind its pane ran. A pane id alone does not name a pane for long: tmux
// numbers the panes of a new server from the start again, so a message is
// only resent into a pane that is still listed on the same machine and runs
// the same kind of agent.
struct PendingComposerOrigin {
    std::optional<int64_t> remoteDaemonId;
    std::optional<QString> agentKind;  // the daemon's raw value

    // {"remoteDaemonId": n (when set), "agentKind": text (when set)}.
    QByteArray toJson() const;
    static std::optional<PendingComposerOrigin> fromJson(const QByteArray &data);

    // Whether the message may go to `pane` (the roster's record of its pane
    // id, or none when the roster does not list it) while `remoteDaemonId` is
    // the machine shown.
    bool allowsResend(std::optional<int64_t> shownRemoteDaemonId, const PaneEntry *pane) const;
    // Whether it may also go there without the user asking: only into a pane
    // that runs a known agent. A shell's number says nothing about which shell
    // it is, and a shell runs what it is typed.
    bool allowsAutomaticResend(std::optional<int64_t> shownRemoteDaemonId, const PaneEntry *pane) const;

    bool operator==(const PendingComposerOrigin &) const = default;
};
