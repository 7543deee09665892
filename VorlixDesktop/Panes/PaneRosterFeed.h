#pragma once

#include "LocalAccountFlags.h"

#include <ControlPlaneCore/CancellationToken.h>
#include <ControlPlaneCore/ConnectionState.h>
#include <ControlPlaneCore/PaneEntry.h>
#include <TerminalViewerCore/DaemonGenerationTracker.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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
// machine it polls the relay's pane list every 2 s. It keeps what it learned
// (this machine's account flags, the other machine's connection, a refused
// account token, the last roster it delivered) and announces every step as a
// signal, in order; the viewer applies the rosters and derives its state.
//
// A daemon that refuses the app's control token ends the local feed (the
// flags say `refused`): the token does not change while the app runs.
//
// Daemon restarts are noticed through relay-status's session id, remembered
// for the feed's whole life across restarts. Main thread; restart() replaces
// the running task, cancel() ends it.
class PaneRosterFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    // This machine's daemon is linked to another account.
    Q_PROPERTY(bool localAccountMismatch READ localAccountMismatch NOTIFY localAccountChanged)
    // The daemon's account is not confirmed yet, at this attempt.
    Q_PROPERTY(bool localAccountUnreachable READ localAccountUnreachable NOTIFY localAccountChanged)
    Q_PROPERTY(int localAccountUnreachableAttempt READ localAccountUnreachableAttempt NOTIFY localAccountChanged)
    // The app holds an account token while signed out.
    Q_PROPERTY(bool localAccountCorrupt READ localAccountCorrupt NOTIFY localAccountChanged)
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

    // Cancels the running feed and starts this machine's, with the account
    // flags cleared, or (remote) the other machine's that polls the
    // provider's current source, connecting and not signed out.
    void restart(bool remote);
    void cancel();
    bool isRunning() const { return m_running; }

    const LocalAccountFlags &localAccount() const { return m_localAccount; }
    bool localAccountMismatch() const { return m_localAccount.mismatch; }
    bool localAccountUnreachable() const { return m_localAccount.unreachable; }
    int localAccountUnreachableAttempt() const { return m_localAccount.unreachableAttempt; }
    bool localAccountCorrupt() const { return m_localAccount.corrupt; }
    // The other machine's feed; idle until one started.
    const ConnectionState &remoteConnection() const { return m_remoteConnection; }
    // The relay refused the account token; the feed has ended.
    bool isRemoteSignedOut() const { return m_remoteSignedOut; }
    // The agent kind of a pane in the last roster delivered (the shown roster
    // may have been emptied since: a daemon restart, a mismatch); none when
    // that roster does not list it.
    std::optional<QString> lastKnownAgentKind(const QString &paneId) const;
    // Another machine is shown: its panes are not the last roster's.
    void forgetRoster() { m_lastRoster.clear(); }

    // A daemon session id seen by the pane watch: a changed one means the
    // daemon restarted.
    void observeDaemonGeneration(const std::optional<QString> &sessionId);
    const DaemonGenerationTracker &daemonGeneration() const { return m_generation; }

Q_SIGNALS:
    // A full roster (a pane watch snapshot or a relay reply).
    void rosterReceived(const std::vector<PaneEntry> &panes);
    // A watch event of another type: the roster is unchanged but still due for refreshing.
    void eventWithoutRoster();
    // The daemon restarted: the roster is stale. Told by relay-status before
    // the account was confirmed, the account counts as unconfirmed again.
    void daemonRestarted();
    void localAccountChanged();
    // A step of the account check, or the daemon's refusal of the control
    // token (the flags may be unchanged).
    void accountChecked();
    void remoteConnectionChanged();
    // The relay refused the account token; the feed has ended.
    void remoteSignedOut();

private:
    void setLocalAccount(const LocalAccountFlags &flags);
    void setRemoteConnection(const ConnectionState &state);
    void deliver(const std::vector<PaneEntry> &panes);
    QCoro::Task<> localFeed(CancellationToken cancel);
    QCoro::Task<> remoteFeed(CancellationToken cancel);

    std::shared_ptr<ControlPlaneClient> m_client;
    Account m_account;
    RemoteSourceProvider m_remoteSource;
    Sleeper m_sleeper;
    DaemonGenerationTracker m_generation;
    CancellationToken m_cancel;
    bool m_running = false;
    LocalAccountFlags m_localAccount;
    ConnectionState m_remoteConnection = ConnectionState::idle();
    bool m_remoteSignedOut = false;
    std::vector<PaneEntry> m_lastRoster;
};
