/*
 * Runs one pane's attach stream: open() requests a session, pump() awaits its frames, dispatch()
 * passes them decoded to the listener, and input goes back through send(). Each open takes a new
 * epoch, which the reader and the keepalive compare with their own, so work left over from a
 * superseded stream falls silent. A stream that fails, or ends with no exit or error frame before
 * it, leads through escalate() to one unavailable() signal. After that, as after detach(),
 * connect() and reattach() do nothing.
 */
#include "LocalTerminalMirrorClient.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/OperationCancelled.h>
#include <ControlPlaneCore/TerminalAttachSession.h>
#include <Foundation/RelayFailure.h>

#include <QPointer>

LocalTerminalMirrorClient::LocalTerminalMirrorClient(std::shared_ptr<ControlPlaneClient> control, QString paneId,
                                                     std::optional<int64_t> cols, std::optional<int64_t> rows,
                                                     QString mode, bool force, std::optional<int64_t> historyLimit,
                                                     bool open, std::optional<OpenLatency> openLatency,
                                                     std::weak_ptr<TerminalMirrorListener> listener,
                                                     int keepaliveIntervalMs, QObject *parent)
    : QObject(parent), m_control(std::move(control)), m_paneId(std::move(paneId)), m_mode(std::move(mode)),
      m_force(force), m_historyLimit(historyLimit), m_cols(cols), m_rows(rows), m_initialOpen(open),
      m_listener(std::move(listener)), m_openLatency(std::move(openLatency))
{
    m_keepalive.setInterval(keepaliveIntervalMs);
    QObject::connect(&m_keepalive, &QTimer::timeout, this, &LocalTerminalMirrorClient::keepalive);
}

LocalTerminalMirrorClient::~LocalTerminalMirrorClient()
{
    // Releasing the client ends its reader, which ends the stream.
    m_pumpCancel.cancel();
}

void LocalTerminalMirrorClient::connect()
{
    if (m_closedByUser || m_escalated)
        return;
    open();
}

void LocalTerminalMirrorClient::open()
{
    // Only the first attach carries the caller's open flag. Later ones send false and mark the
    // reason in a copy of the latency fields, so m_openLatency keeps its original content.
    bool openFlag = m_initialOpen;
    std::optional<OpenLatency> latency = m_openLatency;
    if (m_hasOpenedOnce) {
        openFlag = false;
        if (latency)
            latency->insert(QStringLiteral("openReason"), QStringLiteral("transport_reattach"));
    }
    m_hasOpenedOnce = true;
    m_terminalEnded = false;
    const quint64 epoch = ++m_epoch;

    // The session may call back after this client is gone, so the callback holds a guarded pointer
    // instead of `this`.
    QPointer<LocalTerminalMirrorClient> self(this);
    std::shared_ptr<TerminalAttachSession> session =
        m_control->terminalAttach(m_paneId, m_cols, m_rows, m_mode, m_force, m_historyLimit, openFlag, latency, [self] {
            if (self)
                Q_EMIT self->connectSent();
        });
    m_session = session;

    // The previous reader stops; stopping it ends its stream.
    m_pumpCancel.cancel();
    // The new reader needs a token of its own; the one just cancelled would stop it at its first
    // check.
    m_pumpCancel = CancellationToken();
    pump(session, epoch, m_pumpCancel);

    m_keepaliveSession = session;
    m_keepaliveEpoch = epoch;
    m_keepalive.start();
}

// The parameters are taken by value because the coroutine lives on after the call that started it.
// The session in its frame also keeps the stream's object alive while the reader waits.
QCoro::Task<> LocalTerminalMirrorClient::pump(std::shared_ptr<TerminalAttachSession> session, quint64 epoch,
                                              CancellationToken cancel)
{
    QPointer<LocalTerminalMirrorClient> self(this);
    for (;;) {
        std::optional<QByteArray> frame;
        std::exception_ptr failure;
        try {
            auto next = session->events().next(cancel);
            frame = co_await next;
        } catch (const OperationCancelled &) {
            co_return;
        } catch (...) {
            // Kept for later instead of handled here, so that the check for a destroyed client or
            // a cancelled reader comes first.
            failure = std::current_exception();
        }
        // The client can be destroyed while the reader is suspended; no member may be touched
        // before this check.
        if (!self || cancel.isCancelled())
            co_return;
        if (failure) {
            self->streamFailed(epoch, RelayFailure::from(failure).text());
            co_return;
        }
        if (!frame) {
            self->streamEnded(epoch);
            co_return;
        }
        if (!self->accepts(epoch))
            co_return;
        self->dispatch(TerminalProtocol::decode(*frame));
    }
}

bool LocalTerminalMirrorClient::accepts(quint64 epoch) const
{
    return epoch == m_epoch && !m_closedByUser && !m_escalated;
}

void LocalTerminalMirrorClient::streamEnded(quint64 epoch)
{
    // An end that follows an exit or error frame is expected and needs no report. streamFailed()
    // has no such exception.
    if (!accepts(epoch) || m_terminalEnded)
        return;
    // The listener may close the client from within this notice; escalate() therefore looks at the
    // flags again.
    if (auto l = m_listener.lock())
        l->onReconnecting(1, 0);
    escalate(LocalAttachUnavailableReason::streamClosedWithoutTerminalEnd());
}

void LocalTerminalMirrorClient::streamFailed(quint64 epoch, const QString &description)
{
    if (!accepts(epoch))
        return;
    if (auto l = m_listener.lock())
        l->onReconnecting(1, 0);
    escalate(LocalAttachUnavailableReason::fromStreamFailure(description));
}

void LocalTerminalMirrorClient::escalate(const LocalAttachUnavailableReason &reason)
{
    if (m_closedByUser || m_escalated)
        return;
    // Set before the signal is queued, so a second failure in between cannot queue another one.
    // The queued call is dropped if the client is destroyed first.
    m_escalated = true;
    m_keepalive.stop();
    // The owner decides after the reader's step is over, not inside it.
    QMetaObject::invokeMethod(this, [this, reason] { Q_EMIT unavailable(reason); }, Qt::QueuedConnection);
}

void LocalTerminalMirrorClient::dispatch(const TerminalProtocol::Frame &frame)
{
    using Kind = TerminalProtocol::Frame::Kind;
    if (frame.kind == Kind::Exit && frame.exit.reason == TerminalProtocol::promoteRetryReason) {
        // The daemon asks for a fresh attach; the listener is not told.
        reattach();
        return;
    }
    if (frame.kind == Kind::Exit || frame.kind == Kind::Error)
        m_terminalEnded = true;
    // Pongs carry nothing for this transport.
    TerminalMirrorListener::deliver(m_listener.lock().get(), frame, false);
}

void LocalTerminalMirrorClient::keepalive()
{
    // The epoch comparison keeps a timer started for an earlier stream from pinging on after
    // reattach() has moved on.
    if (m_closedByUser || m_escalated || m_terminalEnded || m_keepaliveEpoch != m_epoch) {
        m_keepalive.stop();
        return;
    }
    if (m_keepaliveSession)
        m_keepaliveSession->input(TerminalProtocol::encodePing());
}

void LocalTerminalMirrorClient::reattach()
{
    if (m_closedByUser || m_escalated)
        return;
    // Raised before the old session is detached, so frames or an end that the detach brings out
    // are refused. From epoch 3 this gives 4, and open() then takes 5.
    ++m_epoch;  // the running reader and keepalive stop at their next check
    std::shared_ptr<TerminalAttachSession> session = std::move(m_session);
    m_session.reset();
    if (session)
        session->detach();
    if (!m_closedByUser && !m_escalated)
        open();
}

void LocalTerminalMirrorClient::detach()
{
    if (m_closedByUser)
        return;
    // Set before the session is detached, so the end of the stream is not mistaken for a failure
    // and escalated.
    m_closedByUser = true;
    std::shared_ptr<TerminalAttachSession> session = std::move(m_session);
    m_session.reset();
    m_pumpCancel.cancel();
    m_keepalive.stop();
    m_keepaliveSession.reset();
    if (session)
        session->detach();
}

void LocalTerminalMirrorClient::send(const QByteArray &frame)
{
    if (m_closedByUser || m_escalated || !m_session)
        return;
    m_session->input(frame);
}

void LocalTerminalMirrorClient::sendResize(int64_t cols, int64_t rows)
{
    // Remembered for every later attach request of this client.
    m_cols = cols;
    m_rows = rows;
    // The size counts even when send() drops the frame: 120 by 40 set before connect() goes out
    // with the first attach request.
    send(TerminalProtocol::encodeResize(cols, rows));
}

void LocalTerminalMirrorClient::sendInput(const QByteArray &bytes)
{
    send(TerminalProtocol::encodeInput(bytes));
}

void LocalTerminalMirrorClient::sendHistoryMore()
{
    send(TerminalProtocol::encodeHistoryMore());
}

void LocalTerminalMirrorClient::sendOpenLatency(const QByteArray &frame)
{
    // Still written after escalation (the stream is kept), not after detach().
    if (m_session)
        m_session->input(frame);
}

void LocalTerminalMirrorClient::sendContentParity(const QString &text)
{
    send(TerminalProtocol::encodeContentParity(text));
}
