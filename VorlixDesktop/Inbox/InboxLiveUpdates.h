#pragma once

#include <RelayClientCore/RelayClient.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class InboxChangeStream;

// Follows the relay's Inbox change stream for a page on screen. The stream
// says only that something changed: signals are merged, so however many
// arrive while a reconciliation runs, one more follows it (the page's own
// requests, on app activation and window focus, join the same queue). When a
// stream ends or fails, one catch-up reconciliation runs and the stream is
// opened again after a pause that starts at 2 s and doubles up to a cap while
// connections keep failing; a stream that lived (a signal, or long enough)
// starts the pause over. A connection on which nothing arrives for the idle
// limit counts as dead and is replaced, so the relay's keep-alive lines keep
// it open. Nothing is opened while no account is signed in, and a stream the
// relay refuses with 401 or 403 stops the following (after its catch-up,
// which lets the lists report the session).
class InboxLiveUpdates : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Connecting, Following, Pausing, SignedOut, Refused };
    Q_ENUM(State)

    struct Options {
        std::chrono::milliseconds firstPause{2000};
        std::chrono::milliseconds maximumPause{60000};
        std::chrono::milliseconds idleLimit{75000};
        // A stream open this long counts as healthy even without a signal.
        std::chrono::milliseconds healthyAfter{30000};
    };

    using ClientFactory = std::function<RelayClient()>;
    using Reconcile = std::function<QCoro::Task<>()>;

    InboxLiveUpdates(ClientFactory client, Reconcile reconcile, Options options, QObject *parent = nullptr);
    ~InboxLiveUpdates() override;

    State state() const { return m_state; }
    bool isRunning() const { return m_running; }
    // The pause before the next connection (the last one used while pausing).
    std::chrono::milliseconds currentPause() const { return m_pause; }
    int connectionsOpened() const { return m_connections; }
    int changesReceived() const { return m_changes; }
    bool isReconciling() const { return m_reconciling; }

    // Starts following unless already running.
    void start();
    // Ends the following: the open stream is closed and a pause ends at once.
    void stop();
    // Asks for one reconciliation, merged with any already waiting.
    void requestReconcile();
    // The account changed: a signed-out run stops its stream; a run stopped
    // for sign-out or refusal starts again once an account is signed in.
    void accountChanged();

Q_SIGNALS:
    void stateChanged();
    // A reconciliation queue became empty.
    void reconciled();
    void woken();

private:
    QCoro::Task<> run();
    QCoro::Task<> drain();
    // Waits until no reconciliation runs or is waiting.
    QCoro::Task<> settle();
    QCoro::Task<> pause(std::chrono::milliseconds interval);
    void setState(State state);
    void closeStream();

    ClientFactory m_client;
    Reconcile m_reconcile;
    Options m_options;
    State m_state = State::Stopped;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_reconciling = false;
    bool m_pending = false;
    int m_connections = 0;
    int m_changes = 0;
    // Bumped by every start(): a loop of an earlier run ends at its next check.
    int m_generation = 0;
    std::chrono::milliseconds m_pause;
    std::unique_ptr<InboxChangeStream> m_stream;
    QTimer m_pauseTimer;
};
