/*
 * Carries one terminal attach over its own connection: create() builds the session and sends the
 * attach request, received lines are decoded into a channel of bytes for the consumer, and input()
 * and detach() hand their work to the thread of m_queue. That thread's callbacks share the
 * connection and the input held back before the attach, while m_closed sits behind m_lock because
 * other threads may read or set it. The first end to set m_closed counts, and later ones return
 * early. Connection and input callbacks hold weak pointers, so they don't keep a released session
 * alive.
 */
#include "TerminalAttachSession.h"

#include "ControlPlaneError.h"
#include "DaemonUnavailable.h"
#include "FrameHead.h"
#include "NDJSONConnection.h"
#include "RequestFrame.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace {

// Standard base64 with padding; no white space or line breaks.
std::optional<QByteArray> strictBase64(const QString &text)
{
    // Padded base64 comes in groups of four characters. Empty text passes and gives an empty
    // array, not a failure.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const ushort u = ch.unicode();
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
        if (u == '=') {
            // Padding may stand only in the last two places: in "QQ==" the first '=' is at index
            // 2, which equals 4 - 2, and passes.
            if (i < text.size() - 2)
                return std::nullopt;
            ++padding;
            continue;
        }
        // A letter after padding fails, as in "QQ=A" at index 3. Characters outside the alphabet
        // stop here too, before toLatin1() could replace them.
        if (!alphabet || padding > 0)
            return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

}  // namespace

std::shared_ptr<TerminalAttachSession> TerminalAttachSession::create(const QString &socketPath,
                                                                     std::optional<QString> token,
                                                                     JSONValue::Object args,
                                                                     std::function<void()> onConnectSent)
{
    // The shared_ptr must own the session before begin() runs, or weak_from_this() there would be
    // empty and the callbacks would do nothing. The private constructor rules out make_shared.
    std::shared_ptr<TerminalAttachSession> session(new TerminalAttachSession);
    session->m_attachId = RequestFrame::newId();
    session->m_sessionId = QStringLiteral("local-") + session->m_attachId;
    session->m_token = std::move(token);
    session->m_onConnectSent = std::move(onConnectSent);
    // A QObject belongs to the thread that creates it, so calls queued on this one run on the
    // creating thread and need its event loop.
    session->m_queue = new QObject;
    session->m_queue->setObjectName(QStringLiteral("com.quindarvel.vorlix-status.terminal-attach-session"));
    session->m_channel = std::make_shared<EventChannel<QByteArray>>();
    session->m_events = EventStream<QByteArray>(session->m_channel);
    session->begin(socketPath, std::move(args));
    return session;
}

TerminalAttachSession::~TerminalAttachSession()
{
    // A released session closes its connection.
    if (m_connection)
        m_connection->close();
    m_connection.reset();
    // The last reference may go on another thread, so the queue object is left for its own thread
    // to delete.
    if (m_queue)
        m_queue->deleteLater();
}

QByteArray TerminalAttachSession::frameLine(const QString &zav, JSONValue::Object args) const
{
    // Each frame gets a new id, not m_attachId, so handleLine() can tell replies to input and
    // detach from the attach's own events.
    RequestFrame frame{RequestFrame::newId(), zav, std::move(args), m_token};
    return frame.encode();
}

void TerminalAttachSession::begin(const QString &socketPath, JSONValue::Object args)
{
    QByteArray attachLine;
    try {
        RequestFrame frame{m_attachId, QStringLiteral("terminal-attach"), std::move(args), m_token};
        attachLine = frame.encode();
    } catch (...) {
        std::lock_guard guard(m_lock);
        m_closed = true;
        // The failure goes into the channel, so create() still returns a session, already closed,
        // and the consumer meets the error there.
        m_channel->finish(std::make_exception_ptr(
            ControlPlaneError::protocolError(QStringLiteral("terminal-attach: frame not encodable"))));
        return;
    }
    try {
        m_connection = NDJSONConnection::create(socketPath, m_queue);
    } catch (const DaemonUnavailable &) {
        std::lock_guard guard(m_lock);
        m_closed = true;
        m_channel->finish(std::make_exception_ptr(DaemonUnavailable(QStringLiteral("socket not reachable: ") + socketPath)));
        return;
    }

    // The session owns the channel and the connection; a shared pointer in their callbacks would
    // form a cycle that keeps it alive.
    std::weak_ptr<TerminalAttachSession> weak = weak_from_this();
    m_channel->setOnConsumerStop([weak] {
        if (auto self = weak.lock())
            self->detach();
    });
    m_connection->start(
        [weak, attachLine] {
            auto self = weak.lock();
            if (!self || !self->m_connection)
                return;
            if (self->m_onConnectSent)
                self->m_onConnectSent();
            // The callback just run may have called detach(), which on this thread takes
            // m_connection away at once, so it is tested again.
            if (!self->m_connection)
                return;
            self->m_connection->sendLine(attachLine);
            // Input written while the socket connected follows the attach, in order.
            self->m_attachSent = true;
            for (const QByteArray &line : std::exchange(self->m_inputBeforeAttach, {}))
                self->m_connection->sendLine(line);
        },
        [weak](const QByteArray &line) {
            if (auto self = weak.lock())
                self->handleLine(line);
        },
        [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self)
                return;
            std::lock_guard guard(self->m_lock);
            if (self->m_closed)
                return;
            self->m_closed = true;
            self->m_channel->finish(error);
        });
}

void TerminalAttachSession::endFromLine(std::exception_ptr error)
{
    {
        std::lock_guard guard(m_lock);
        if (m_closed)
            return;
        m_closed = true;
        m_channel->finish(error);
    }
    // Nothing more can come on this session: release the socket now.
    if (auto connection = m_connection) {
        m_connection.reset();
        connection->finish();
    }
}

// Lines that don't parse or have no readable head are skipped. Frames with the attach id carry
// output or the end; for other ids only a rejection matters, and it ends the session.
void TerminalAttachSession::handleLine(const QByteArray &received)
{
    nlohmann::json line = nlohmann::json::parse(received.constBegin(), received.constEnd(), nullptr, false);
    if (line.is_discarded())
        return;
    const std::optional<FrameHead> head = FrameHead::read(line);
    if (!head)
        return;
    if (head->isFor(m_attachId)) {
        // Tested before ok, so a frame with done set ends the stream without an error whatever its
        // ok says.
        if (head->done.value_or(false)) {
            endFromLine(nullptr);
            return;
        }
        if (!head->ok)
            return;
        if (!*head->ok) {
            endFromLine(std::make_exception_ptr(
                ControlPlaneError::requestFailed(head->error.value_or(QStringLiteral("terminal-attach failed")))));
            return;
        }
        JsonReader envelope(line);
        QString data;
        if (const nlohmann::json *event = envelope.requiredObject("event")) {
            JsonReader body = envelope.nested(*event, QStringLiteral("event"));
            data = body.requiredString("data");
            // The nested reader's error is passed up, so the one check below covers both a missing
            // event and bad data.
            if (!body.ok())
                envelope.fail(body.error());
        }
        if (!envelope.ok()) {
            endFromLine(std::make_exception_ptr(ControlPlaneError::protocolError(envelope.error())));
            return;
        }
        std::optional<QByteArray> bytes = strictBase64(data);
        if (!bytes) {
            endFromLine(std::make_exception_ptr(
                ControlPlaneError::protocolError(QStringLiteral("terminal-attach: event.data not valid base64"))));
            return;
        }
        {
            // The lock is released before push(), because m_lock is not recursive and code reached
            // from there could not otherwise call detach() or isClosed().
            std::lock_guard guard(m_lock);
            if (m_channel->isEnded())
                return;
        }
        m_channel->push(std::move(*bytes));
        return;
    }
    // Replies to this session's input and detach requests.
    if (head->ok.has_value() && !*head->ok)
        endFromLine(std::make_exception_ptr(ControlPlaneError::requestFailed(
            head->error.value_or(QStringLiteral("terminal input rejected; reattach required")))));
}

bool TerminalAttachSession::isClosed() const
{
    std::lock_guard guard(m_lock);
    return m_closed;
}

void TerminalAttachSession::input(const QByteArray &bytes)
{
    std::weak_ptr<TerminalAttachSession> weak = weak_from_this();
    // Queued even when called on the queue's thread, so blocks from one caller are sent in call
    // order.
    QMetaObject::invokeMethod(
        m_queue,
        [weak, bytes] {
            auto self = weak.lock();
            // Tested when the block's turn comes: input still waiting when detach() is called is
            // dropped.
            if (!self || self->isClosed() || !self->m_connection)
                return;
            QByteArray line;
            try {
                line = self->frameLine(QStringLiteral("terminal-input"),
                                       {{QStringLiteral("sessionId"), self->m_sessionId},
                                        {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}});
            } catch (...) {
                return;
            }
            // Until the attach line is out, blocks wait in m_inputBeforeAttach and the connect
            // handler sends them after it.
            if (self->m_attachSent)
                self->m_connection->sendLine(line);
            else
                self->m_inputBeforeAttach.append(line);
        },
        Qt::QueuedConnection);
}

void TerminalAttachSession::detach()
{
    {
        std::lock_guard guard(m_lock);
        if (m_closed)
            return;
        m_closed = true;
    }
    // The daemon is told even when the creator lets the session go right
    // after this call, and, on the queue's own thread, before anything the
    // caller does next (a reattach's new session among it).
    std::shared_ptr<TerminalAttachSession> self = weak_from_this().lock();
    // Empty once destruction has begun; the destructor then closes the connection without a detach
    // frame.
    if (!self)
        return;
    if (QThread::currentThread() == m_queue->thread())
        sendDetach();
    else
        QMetaObject::invokeMethod(m_queue, [self] { self->sendDetach(); }, Qt::QueuedConnection);
}

void TerminalAttachSession::sendDetach()
{
    if (!m_connection)
        return;
    // Moving the pointer out makes a second run, or input that comes later, find no connection.
    std::shared_ptr<NDJSONConnection> connection = std::move(m_connection);
    // A detach frame that can't be sent is given up quietly, so that finish() is still reached.
    try {
        connection->sendLine(frameLine(QStringLiteral("terminal-detach"), {{QStringLiteral("sessionId"), m_sessionId}}));
    } catch (...) {
    }
    connection->finish();
}
