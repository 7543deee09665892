/*
 * Supplies pane rosters from one of two coroutines. The local one first checks the signed-in
 * account against the daemon's relay status and then reads the daemon's watch stream; the remote
 * one polls a relay source for its list. restart cancels the feed in progress before it starts the
 * next, and each feed carries the token it was started with, so a superseded one notices and
 * leaves the shared state alone. A refusal, an account mismatch or a remote sign-out ends the
 * feed, while other failed polls are repeated after pollSeconds.
 */
#include "PaneRosterFeed.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/OperationCancelled.h>
#include <TerminalViewerCore/LocalAccountVerification.h>
#include <TerminalViewerCore/RelayPaneRemoteError.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <QMetaObject>
#include <QPointer>

namespace {

// The daemon refused the app's control token: asking again is refused again,
// so the feed ends and the viewer says so.
bool isRefusal(const std::exception_ptr &failure)
{
    // Rethrowing is how an exception_ptr is inspected. It must not be null here, so callers test
    // it first or pass the exception being handled.
    try {
        std::rethrow_exception(failure);
    } catch (const ControlPlaneError &error) {
        return error.isUnauthorized();
    } catch (...) {
        return false;
    }
}

} // namespace

PaneRosterFeed::PaneRosterFeed(std::shared_ptr<ControlPlaneClient> client, Account account,
                               RemoteSourceProvider remoteSource, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_account(std::move(account)),
      m_remoteSource(std::move(remoteSource)), m_sleeper(&ControlPlaneClient::sleep)
{
}

PaneRosterFeed::~PaneRosterFeed()
{
    m_cancel.cancel();
}

void PaneRosterFeed::restart(bool remote)
{
    // Cancelling first makes the old feed count as ended, so it cannot clear the m_running flag
    // set for the new one.
    cancel();
    m_remoteSignedOut = false;
    // Set without a signal; remoteConnectionChanged follows with the first poll that succeeds or
    // fails.
    if (remote)
        m_remoteConnection = ConnectionState::connecting();
    else
        setLocalAccount(LocalAccountFlags{});
    // Must be set before the feed starts: the coroutine runs at once up to its first wait and may
    // already finish there, as with a corrupt account, and clear the flag.
    m_running = true;
    if (remote)
        remoteFeed(m_cancel);
    else
        localFeed(m_cancel);
}

void PaneRosterFeed::cancel()
{
    m_cancel.cancel();
    m_cancel = CancellationToken();
    m_running = false;
}

void PaneRosterFeed::observeDaemonGeneration(const std::optional<QString> &sessionId)
{
    if (m_generation.observe(sessionId))
        Q_EMIT daemonRestarted();
}

std::optional<QString> PaneRosterFeed::lastKnownAgentKind(const QString &paneId) const
{
    // Searches the last delivered roster, which restart and cancel leave in place, so answers stay
    // available until the next delivery.
    for (const PaneEntry &pane : m_lastRoster) {
        if (pane.paneId == paneId)
            return pane.agentKind;
    }
    return std::nullopt;
}

void PaneRosterFeed::setLocalAccount(const LocalAccountFlags &flags)
{
    if (flags == m_localAccount)
        return;
    m_localAccount = flags;
    Q_EMIT localAccountChanged();
}

void PaneRosterFeed::setRemoteConnection(const ConnectionState &state)
{
    m_remoteConnection = state;
    Q_EMIT remoteConnectionChanged();
}

void PaneRosterFeed::deliver(const std::vector<PaneEntry> &panes)
{
    // Stored before the signal so that a slot asking lastKnownAgentKind gets the new roster's
    // answer.
    m_lastRoster = panes;
    Q_EMIT rosterReceived(panes);
}

QCoro::Task<> PaneRosterFeed::localFeed(CancellationToken cancel)
{
    QPointer<PaneRosterFeed> self(this);
    const std::shared_ptr<ControlPlaneClient> client = m_client;
    const Sleeper sleeper = m_sleeper;
    // An await or a signal can let the feed be deleted or restarted, so this is asked before
    // members are used again.
    auto ended = [&] { return !self || cancel.isCancelled(); };
    auto finish = [&] {
        if (!ended())
            m_running = false;
    };
    // Publishes a verdict of the account check; false once the feed has ended.
    auto checked = [&](const LocalAccountFlags &flags) {
        setLocalAccount(flags);
        if (ended())
            return false;
        Q_EMIT accountChecked();
        return !ended();
    };

    // Signed out with no stored token, there is no account to verify, and the feed goes straight
    // to the watch.
    if (!m_account.isSignedIn()) {
        if (m_account.hasStoredToken()) {
            // Signed out while a token is stored: the account state does not add up.
            checked(LocalAccountFlags{.corrupt = true});
            finish();
            co_return;
        }
    } else {
        int attempt = 0;
        for (;;) {
            if (ended())
                co_return;
            std::optional<ControlPlaneClient::LocalRelayStatus> status;
            std::exception_ptr failure;
            try {
                status = co_await client->relayStatus(cancel);
            } catch (...) {
                failure = std::current_exception();
            }
            if (ended())
                co_return;
            if (failure && isRefusal(failure)) {
                checked(LocalAccountFlags{.refused = true});
                finish();
                co_return;
            }
            // A failed status call keeps this value and is treated like an unreachable verdict:
            // counted, published and tried again.
            auto verdict = LocalAccountVerification::Verdict::Unreachable;
            if (status) {
                if (m_generation.observe(status->daemonSessionId)) {
                    // The account is unconfirmed again until the new daemon confirms it.
                    LocalAccountFlags flags = m_localAccount;
                    flags.unreachable = true;
                    flags.unreachableAttempt = 0;
                    setLocalAccount(flags);
                    if (ended())
                        co_return;
                    Q_EMIT daemonRestarted();
                    if (ended())
                        co_return;
                }
                verdict = LocalAccountVerification::evaluate(true, status->connected, status->userId,
                                                             m_account.accountId());
            }
            if (verdict == LocalAccountVerification::Verdict::Verified) {
                if (!checked(LocalAccountFlags{}))
                    co_return;
                break;
            }
            if (verdict == LocalAccountVerification::Verdict::Mismatch) {
                // No watch while the accounts differ.
                checked(LocalAccountFlags{.mismatch = true});
                finish();
                co_return;
            }
            // Three rounds without an answer publish attempts 1, 2 and 3, each followed by a wait
            // of pollSeconds; a verified round then publishes cleared flags.
            ++attempt;
            if (!checked(LocalAccountFlags{.unreachable = true, .unreachableAttempt = attempt}))
                co_return;
            co_await sleeper(pollSeconds, cancel);
        }
    }

    if (ended())
        co_return;
    // The session id reaches this object on a later turn of the event loop.
    EventStream<WatchEvent> watch = client->watchPanesReconnecting(
        BackoffSchedule::standard(), [self](std::optional<QString> sessionId) {
            if (!self)
                return;
            // Queuing keeps the slots of daemonRestarted, which may restart this feed, from
            // running inside the watch's own callback.
            QMetaObject::invokeMethod(
                self.data(),
                [self, sessionId] {
                    if (self)
                        self->observeDaemonGeneration(sessionId);
                },
                Qt::QueuedConnection);
        });
    for (;;) {
        std::optional<WatchEvent> event;
        try {
            event = co_await watch.next(cancel);
        } catch (...) {
            // An exception caused by cancelling publishes nothing. Failures other than a refusal
            // end the feed without a new account verdict.
            if (!ended() && isRefusal(std::current_exception()))
                checked(LocalAccountFlags{.refused = true});
            break;
        }
        if (ended() || !event)
            break;
        if (event->kind() == WatchEvent::Kind::Snapshot)
            deliver(event->panes());
        else
            Q_EMIT eventWithoutRoster();
    }
    finish();
}

QCoro::Task<> PaneRosterFeed::remoteFeed(CancellationToken cancel)
{
    QPointer<PaneRosterFeed> self(this);
    const Sleeper sleeper = m_sleeper;
    auto ended = [&] { return !self || cancel.isCancelled(); };
    int failures = 0;
    for (;;) {
        if (ended())
            co_return;
        // Asked anew each round, so a switch of machine is picked up without a restart. The local
        // pointer keeps the source alive during the request, even if it is replaced meanwhile.
        const std::shared_ptr<RelayPaneSource> source = m_remoteSource ? m_remoteSource() : nullptr;
        if (!source) {
            co_await sleeper(pollSeconds, cancel);
            continue;
        }
        // Starts as Failed so that unlisted exceptions and other kinds of remote error count as
        // failures. The result is carried out of the try block because a handler cannot contain
        // co_await.
        enum class Outcome { Roster, SignedOut, Cancelled, Failed } outcome = Outcome::Failed;
        RemoteRoster roster;
        try {
            roster = co_await source->listPanes();
            outcome = Outcome::Roster;
        } catch (const RelayPaneRemoteError &error) {
            if (error.kind() == RelayPaneRemoteError::Kind::NotAuthenticated)
                outcome = Outcome::SignedOut;
        } catch (const OperationCancelled &) {
            outcome = Outcome::Cancelled;
        } catch (...) {
        }
        if (ended() || outcome == Outcome::Cancelled)
            co_return;
        switch (outcome) {
        case Outcome::Roster:
            // Only failures in a row count: after two failures and a success, the next failure
            // reports reconnecting with 1 again.
            failures = 0;
            setRemoteConnection(ConnectionState::connected());
            if (!ended())
                deliver(roster.panes);
            break;
        case Outcome::SignedOut:
            // Cleared before the signal, so a slot that restarts the feed does not have its new
            // running state overwritten.
            m_running = false;
            m_remoteSignedOut = true;
            Q_EMIT remoteSignedOut();
            co_return;
        case Outcome::Failed:
            ++failures;
            // Reaching the limit changes just the reported state; polling goes on, and a later
            // success reports connected again.
            setRemoteConnection(failures < remoteFailuresBeforeUnavailable ? ConnectionState::reconnecting(failures)
                                                                          : ConnectionState::unavailable());
            break;
        case Outcome::Cancelled:
            co_return;
        }
        if (ended())
            co_return;
        co_await sleeper(pollSeconds, cancel);
    }
}
