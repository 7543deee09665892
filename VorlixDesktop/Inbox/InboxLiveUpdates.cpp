/*
 * Runs one coroutine loop that opens a change stream, waits for its end, catches up, pauses and
 * connects again. Change signals go through a separate drain loop that runs one reconciliation at
 * a time. Each suspended loop rechecks that the object still exists, and the connection loop also
 * compares its generation number, so a restart retires the older loop. The woken signal ends a
 * pause, whether the timer or stop() sends it.
 */
#include "InboxLiveUpdates.h"

#include <RelayClientCore/InboxChangeStream.h>
#include <Foundation/RelayFailure.h>

#include <Platform/SignalWait.h>

#include <algorithm>

InboxLiveUpdates::InboxLiveUpdates(ClientFactory client, Reconcile reconcile, Options options, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_reconcile(std::move(reconcile)), m_options(options),
      m_pause(options.firstPause)
{
    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, &InboxLiveUpdates::woken);
}

InboxLiveUpdates::~InboxLiveUpdates()
{
    m_running = false;
    ++m_generation;
    if (m_stream) {
        m_stream->disconnect(this);
        // Deferred deletion, because the stream may be in the middle of emitting a signal.
        m_stream.release()->deleteLater();
    }
}

void InboxLiveUpdates::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void InboxLiveUpdates::start()
{
    if (m_running)
        return;
    m_running = true;
    ++m_generation;
    m_pause = m_options.firstPause;
    run();
}

void InboxLiveUpdates::stop()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_generation;
    m_pauseTimer.stop();
    closeStream();
    setState(State::Stopped);
    // Resumes a loop waiting in pause(). It comes last, so the loop finds m_running already false
    // and ends.
    Q_EMIT woken();
}

void InboxLiveUpdates::closeStream()
{
    // Ends the stream normally; the loop waiting on it resumes and lets it go.
    if (m_stream)
        m_stream->stop();
}

void InboxLiveUpdates::accountChanged()
{
    if (!m_running)
        return;
    // An open stream carries the previous account's token: it ends, and the
    // loop goes on with the current account, or stops without one.
    closeStream();
    if (!m_client().isAuthenticated())
        return;
    // In these two states run() has returned, so a new loop is needed. In the others it is still
    // going, and a second one would open a second stream.
    if (m_state == State::SignedOut || m_state == State::Refused) {
        ++m_generation;
        m_pause = m_options.firstPause;
        run();
    }
}

void InboxLiveUpdates::requestReconcile()
{
    m_pending = true;
    drain();
}

QCoro::Task<> InboxLiveUpdates::drain()
{
    // The running loop will see m_pending. Three requests during one reconciliation set the same
    // flag and cause one more run.
    if (m_reconciling)
        co_return;
    m_reconciling = true;
    QPointer<InboxLiveUpdates> self(this);
    while (m_pending) {
        m_pending = false;
        auto reconciling = m_reconcile();
        co_await reconciling;
        if (!self)
            co_return;
    }
    m_reconciling = false;
    Q_EMIT reconciled();
}

QCoro::Task<> InboxLiveUpdates::settle()
{
    QPointer<InboxLiveUpdates> self(this);
    while (self && (m_reconciling || m_pending)) {
        if (!m_reconciling)
            drain();
        // drain() may finish without suspending. Its signal has then already passed, and waiting
        // for it could hang, so the condition is tested again.
        if (!m_reconciling)
            continue;
        co_await SignalWait(this, &InboxLiveUpdates::reconciled);
    }
}

QCoro::Task<> InboxLiveUpdates::pause(std::chrono::milliseconds interval)
{
    m_pauseTimer.start(interval);
    co_await SignalWait(this, &InboxLiveUpdates::woken);
}

QCoro::Task<> InboxLiveUpdates::run()
{
    QPointer<InboxLiveUpdates> self(this);
    const int generation = m_generation;
    const auto live = [&] { return self && self->m_running && self->m_generation == generation; };
    while (live()) {
        // Asked for afresh on each turn, which is how a changed account reaches the next
        // connection.
        const RelayClient client = m_client();
        if (!client.isAuthenticated()) {
            setState(State::SignedOut);
            co_return;
        }
        RelayRequest request = client.authed(QStringLiteral("/api/inbox/stream"), "GET");
        for (const auto &[name, value] : RelayClient::inboxCapabilityHeaders())
            request.request.setRawHeader(name, value);
        // Nothing for this long: the connection is dead.
        request.request.setTransferTimeout(int(m_options.idleLimit.count()));
        m_stream = std::make_unique<InboxChangeStream>(client.session(), request.request);
        ++m_connections;
        bool signalled = false;
        // The lambda writes to a local of this turn, so the stream must be disconnected before the
        // turn ends.
        connect(m_stream.get(), &InboxChangeStream::changed, this, [this, &signalled] {
            signalled = true;
            ++m_changes;
            requestReconcile();
        });
        setState(State::Following);
        const auto opened = std::chrono::steady_clock::now();
        co_await SignalWait(m_stream.get(), &InboxChangeStream::ended);
        if (!self)
            co_return;
        // Let it go after the signal that woke us has returned.
        m_stream->disconnect(this);
        // Read before the stream is released below. A null error means a normal end and leaves a
        // default failure, which is not treated as refused.
        const std::exception_ptr error = m_stream->error();
        m_stream.release()->deleteLater();
        if (!live())
            co_return;
        const RelayFailure failure = error ? RelayFailure::from(error) : RelayFailure();
        const bool refused = failure.isStatus(401) || failure.isStatus(403);
        // Catch up with what changed while no stream was open.
        m_pending = true;
        // Waits for the catch-up before the refusal is acted on or the pause begins.
        co_await settle();
        if (!live())
            co_return;
        if (refused) {
            setState(State::Refused);
            co_return;
        }
        if (signalled || std::chrono::steady_clock::now() - opened >= m_options.healthyAfter)
            m_pause = m_options.firstPause;
        setState(State::Pausing);
        co_await pause(m_pause);
        if (!live())
            co_return;
        // Doubled after the wait, so m_pause holds the current wait while pausing. With the
        // defaults, failing connections wait 2, 4, 8, 16, 32 and then 60 s. After a healthy stream
        // the wait is 2 s, and 4 s if the next one fails.
        m_pause = std::min(m_pause * 2, m_options.maximumPause);
    }
}
