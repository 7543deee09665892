#pragma once

#include "LocalAccountFlags.h"

#include <ControlPlaneCore/CancellationToken.h>
#include <ControlPlaneCore/ConnectionState.h>
#include <ControlPlaneCore/PaneEntry.h>
#include <TerminalViewerCore/DaemonGenerationTracker.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ControlPlaneClient;
class RelayPaneSource;

// The one roster feed of a viewer. For this machine it first checks that the
// daemon is linked to the app's account (relay-status every 2 s until it is
// confirmed or found to differ; none while signed out without a token), then
// follows the daemon's pane watch, which reconnects by itself. For another
// machine it polls the relay's pane list every 2 s. What it learns reaches the
// viewer as signals, in order; the viewer owns the state.
//
// A daemon that refuses the app's control token ends the local feed (the
// flags say `refused`): the token does not change while the app runs.
//
// Daemon restarts are noticed through relay-status's session id, remembered
// for the feed's whole life across restarts. Main thread; restart() replaces
// the running task, cancel() ends it.
class PaneRosterFeed : public QObject {
    Q_OBJECT
public:
    struct Account {
        std::function<bool()> isSignedIn;
        std::function<std::optional<int64_t>()> accountId;
        // Whether the app holds an account token (read at every check).
        std::function<bool()> hasStoredToken;
    };
    using RemoteSourceProvider = std::function<std::shared_ptr<RelayPaneSource>()>;
    // Waits the given seconds, or less when cancelled.
    using Sleeper = std::function<QCoro::Task<void>(double seconds, CancellationToken cancel)>;

    static constexpr double pollSeconds = 2.0;
    // Remote failures in a row shown as reconnecting before unavailable.
    static constexpr int remoteFailuresBeforeUnavailable = 3;

    PaneRosterFeed(std::shared_ptr<ControlPlaneClient> client, Account account, RemoteSourceProvider remoteSource,
                   QObject *parent = nullptr);
    ~PaneRosterFeed() override;

    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }

    // Cancels the running feed and starts this machine's, or (remote) the
    // other machine's that polls the provider's current source.
    void restart(bool remote);
    void cancel();
    bool isRunning() const { return m_running; }

    // A daemon session id seen by the pane watch: a changed one means the
    // daemon restarted.
    void observeDaemonGeneration(const std::optional<QString> &sessionId);
    const DaemonGenerationTracker &daemonGeneration() const { return m_generation; }

Q_SIGNALS:
    // A full roster (a pane watch snapshot or a relay reply).
    void rosterReceived(const std::vector<PaneEntry> &panes);
    // A watch event of another type: the roster is unchanged but still due for refreshing.
    void eventWithoutRoster();
    // The daemon restarted: the roster is stale. `duringAccountCheck` when
    // relay-status told it before the account was confirmed.
    void daemonRestarted(bool duringAccountCheck);
    void localAccountChanged(const LocalAccountFlags &flags);
    void remoteConnectionChanged(const ConnectionState &state);
    // The relay refused the account token; the feed has ended.
    void remoteSignedOut();

private:
    QCoro::Task<> localFeed(CancellationToken cancel);
    QCoro::Task<> remoteFeed(CancellationToken cancel);

    std::shared_ptr<ControlPlaneClient> m_client;
    Account m_account;
    RemoteSourceProvider m_remoteSource;
    Sleeper m_sleeper;
    DaemonGenerationTracker m_generation;
    CancellationToken m_cancel;
    bool m_running = false;
};
