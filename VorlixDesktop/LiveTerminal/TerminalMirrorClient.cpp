/*
 * Carries one terminal session over a succession of WebSockets. open() makes each socket and ties
 * its signals to an epoch; messages run through onMessage() and handleFrame() to the listener,
 * while errors, disconnects and handshake timeouts meet in onSocketFailure(), which either ends
 * the session or starts the reconnect timer that leads back to open(). The heartbeat reaches
 * open() through reattach(). Once m_closedByUser or m_serverEnded is set it is never cleared, so a
 * client that has ended cannot be started again.
 */
#include "TerminalMirrorClient.h"

#include "DeferredRelease.h"

#include <Account/RelayEndpoint.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/ReplyBodyCap.h>

#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebSocket>


namespace {

Q_LOGGING_CATEGORY(lcTerminalMirror, "com.quindarvel.vorlix.TerminalMirrorClient")

constexpr int kRetiringSocketGraceMs = 3000;

// "key=value" items of an encoded query, kept encoded.
QList<QPair<QString, QString>> encodedQueryItems(const QUrl &url)
{
    QList<QPair<QString, QString>> items;
    // Kept encoded so that withOpenFalse() can join the items again without encoding them twice.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return items;
    for (const QString &item : query.split(QLatin1Char('&'))) {
        // Only the first "=" splits: "a=b=c" gives "a" and "b=c". A bare "a" gets an empty value
        // and is written back as "a=".
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            items.append({item, QString()});
        else
            items.append({item.left(eq), item.mid(eq + 1)});
    }
    return items;
}

// A loopback host is exempt because its traffic does not leave the computer.
bool isInsecureRemote(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("ws"), Qt::CaseInsensitive) == 0
        && !RelayEndpoint::isLoopbackHost(url.host());
}

} // namespace

TerminalMirrorClient::TerminalMirrorClient(QUrl url, Headers authHeaders, Backoff backoff,
                                           std::weak_ptr<TerminalMirrorListener> listener, Timing timing,
                                           QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_authHeaders(std::move(authHeaders)), m_backoff(std::move(backoff)),
      m_listener(std::move(listener)), m_timing(timing)
{
    // Each wait is started by the code that needs it, so none of the timers may repeat by itself.
    m_reconnectTimer.setSingleShot(true);
    m_heartbeatTimer.setSingleShot(true);
    m_handshakeTimer.setSingleShot(true);
    // QObject::connect is spelled out throughout because this class's own connect() hides it.
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &TerminalMirrorClient::runReconnect);
    QObject::connect(&m_heartbeatTimer, &QTimer::timeout, this, &TerminalMirrorClient::onHeartbeatTimer);
    QObject::connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        // No answer to the upgrade in time: the attempt counts as dropped.
        if (m_socket && !m_socketOpened)
            onSocketFailure(m_epoch);
    });
}

TerminalMirrorClient::~TerminalMirrorClient()
{
    // A client let go without a detach still leaves its session as detach() does.
    detach();
}

std::shared_ptr<TerminalMirrorClient> TerminalMirrorClient::make(
    const RelayClient &relay, const QString &paneId, std::optional<int64_t> daemonId, std::optional<int64_t> cols,
    std::optional<int64_t> rows, const QString &mode, bool force, std::optional<int64_t> historyLimit,
    std::optional<bool> open, const std::optional<QMap<QString, QString>> &openLatency,
    std::weak_ptr<TerminalMirrorListener> listener, const std::function<std::optional<QString>()> &readDaemonToken,
    Timing timing)
{
    const QUrl url = RelayClient::terminalAttachURL(relay.baseURL(), paneId, cols, rows, mode, force, daemonId,
                                                    historyLimit, open, openLatency);
    Headers headers;
    // Without a bearer, or when no header value can be made of it, the request goes out with no
    // Authorization header.
    if (const auto token = RelayClient::terminalMirrorBearer(relay.bearer(), !daemonId.has_value(), readDaemonToken)) {
        if (const auto value = RelayClient::authorizationValue(*token))
            headers.append({QByteArrayLiteral("Authorization"), *value});
    }
    return makeDeferredShared<TerminalMirrorClient>(url, headers, Backoff::standard(), std::move(listener), timing);
}

QUrl TerminalMirrorClient::withOpenFalse(const QUrl &url)
{
    if (!url.isValid())
        return url;
    // For example, "open=1&openId=7&openReason=x" becomes
    // "open=0&openId=7&openReason=transport_reattach", and an empty query becomes "open=0".
    QList<QPair<QString, QString>> items = encodedQueryItems(url);
    bool replaced = false;
    bool sampled = false;
    for (auto &item : items) {
        if (!replaced && item.first == QLatin1String("open")) {
            item.second = QStringLiteral("0");
            replaced = true;
        }
        sampled = sampled || item.first == QLatin1String("openId");
    }
    if (!replaced)
        items.append({QStringLiteral("open"), QStringLiteral("0")});
    if (sampled) {
        // Removing before appending leaves exactly one openReason, however many there were.
        items.removeIf([](const QPair<QString, QString> &item) { return item.first == QLatin1String("openReason"); });
        items.append({QStringLiteral("openReason"), QStringLiteral("transport_reattach")});
    }
    QStringList parts;
    for (const auto &item : items)
        parts.append(item.first + QLatin1Char('=') + item.second);
    QUrl out = url;
    out.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    // StrictMode makes the URL invalid when the query is malformed; the caller then gets the URL
    // it passed in, unchanged.
    return out.isValid() ? out : url;
}

std::optional<int> TerminalMirrorClient::handshakeStatus(const QString &errorText)
{
    // Qt words it "... Unhandled http status code: 403 (Forbidden)."
    static const QRegularExpression status(QStringLiteral("status code:?\\s*(\\d{3})\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The digits must end at a word boundary, so "status code: 4031" matches nothing; 999 does
    // match and is turned away by the range check.
    const QRegularExpressionMatch match = status.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    const int code = match.captured(1).toInt();
    if (code < 100 || code > 599)
        return std::nullopt;
    return code;
}

// Calling it while a socket is already held replaces that socket, as open() retires the old one.
void TerminalMirrorClient::connect()
{
    if (m_closedByUser || m_serverEnded)
        return;
    // Ends the session for good: a later connect() or reattach() returns at its first check.
    if (isInsecureRemote(m_url)) {
        // Tokens and keystrokes never cross the network in clear.
        m_serverEnded = true;
        if (auto l = listener())
            l->onError(QStringLiteral("The relay address is not secure (ws:// to another computer)."));
        return;
    }
    open();
}

// Gives up the socket without closing it, which is left to the caller. With m_socket null, a late
// failure signal or handshake timeout finds nothing to act on.
QWebSocket *TerminalMirrorClient::takeSocket()
{
    QWebSocket *socket = m_socket.data();
    m_socket.clear();
    m_socketOpened = false;
    m_handshakeTimer.stop();
    return socket;
}

void TerminalMirrorClient::retireSocket(QWebSocket *socket, int closeCode, const QString &reason)
{
    if (!socket)
        return;
    // Cut first, so that neither close() nor abort() below can call back into the client.
    socket->disconnect();
    // The socket outlives its client until the close handshake is done.
    socket->setParent(nullptr);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that does not answer the close would leave the socket waiting, so it is aborted
        // after the grace time. With the socket as context the timer dies with it.
        QTimer::singleShot(kRetiringSocketGraceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close(QWebSocketProtocol::CloseCode(closeCode), reason);
    } else {
        // deleteLater() and not delete, because this can run inside a signal of this very socket.
        socket->abort();
        socket->deleteLater();
    }
}

void TerminalMirrorClient::open()
{
    // Counts opens begun, not opens that succeeded: after a first attempt that failed, the next
    // one already carries open=0.
    const QUrl url = m_hasOpenedOnce ? withOpenFalse(m_url) : m_url;
    m_hasOpenedOnce = true;
    // One connection at a time: a reconnect still scheduled is dropped and a
    // socket still held is closed before the new one opens.
    m_reconnectTimer.stop();
    retireSocket(takeSocket(), QWebSocketProtocol::CloseCodeNormal, QStringLiteral("reattach"));

    QNetworkRequest request(url);
    for (const auto &header : m_authHeaders)
        request.setRawHeader(header.first, header.second);

    // Each lambda below keeps its own copy of the epoch. After the next open() that copy is stale
    // and the call does nothing.
    const quint64 epoch = ++m_epoch;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A message past the cap closes the socket instead of being taken in.
    socket->setMaxAllowedIncomingMessageSize(quint64(ReplyBodyCap::eventStreamLine));
    m_socket = socket;
    QObject::connect(socket, &QWebSocket::connected, this, [this, epoch] {
        if (epoch == m_epoch && m_socket) {
            // From here on send() lets frames through.
            m_socketOpened = true;
            m_handshakeTimer.stop();
        }
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [this, epoch](const QByteArray &message) { onMessage(epoch, &message); });
    // A text message is passed as null: it shows that the peer is alive, and its content is
    // dropped.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, epoch](const QString &) { onMessage(epoch, nullptr); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, epoch](QAbstractSocket::SocketError) {
        onSocketFailure(epoch);
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, epoch] { onSocketFailure(epoch); });
    m_handshakeTimer.start(m_timing.handshakeTimeoutMs);
    socket->open(request);

    // The heartbeat starts with the attempt, not with the connection, and misses counted on the
    // previous socket are cleared first.
    stopHeartbeat();
    scheduleNextPing();
}

void TerminalMirrorClient::onMessage(quint64 epoch, const QByteArray *binary)
{
    if (epoch != m_epoch || m_closedByUser || m_serverEnded)
        return;
    // Any message shows the peer is alive.
    m_missedPongs = 0;
    // Only a wait for an answer is ended here. With no ping out the timer keeps running, so steady
    // output does not put off the next ping.
    if (m_awaitingPong)
        scheduleNextPing();
    if (binary)
        handleFrame(TerminalProtocol::decode(*binary));
}

void TerminalMirrorClient::handleFrame(const TerminalProtocol::Frame &frame)
{
    using Kind = TerminalProtocol::Frame::Kind;
    switch (frame.kind) {
    case Kind::Ready:
        // The back-off starts over at the Ready frame, not at the handshake: a socket that
        // connects and drops before Ready keeps lengthening the delay.
        m_attempt = 0;
        break;
    case Kind::Exit:
        if (frame.exit.reason == TerminalProtocol::promoteRetryReason) {
            // The peer asks for a fresh attach; the listener is not told.
            reattach();
            return;
        }
        [[fallthrough]];
    case Kind::Error:
        // The socket is not closed here. When it does close, onSocketFailure() cleans up and
        // returns without a reconnect.
        m_serverEnded = true;
        stopHeartbeat();
        break;
    default:
        break;
    }
    // The shared pointer from listener() lives until the call is over, so the listener cannot be
    // destroyed during the delivery.
    TerminalMirrorListener::deliver(listener().get(), frame, true);
}

void TerminalMirrorClient::onSocketFailure(quint64 epoch)
{
    // Each socket fails once: a later signal of the same socket finds it gone.
    if (epoch != m_epoch || !m_socket)
        return;
    QWebSocket *socket = takeSocket();
    // Read before retireSocket() closes or aborts the socket, while the text still describes this
    // failure.
    const QString errorText = socket->errorString();
    const std::optional<int> status = handshakeStatus(errorText);
    retireSocket(socket, QWebSocketProtocol::CloseCodeNormal, QString());
    stopHeartbeat();
    if (m_closedByUser || m_serverEnded)
        return;

    // A 4xx refuses the request itself, so repeating it is pointless. 408 (timeout) and 429 (too
    // many requests) can pass, and they go on to the back-off like a 5xx or a failure without a
    // status.
    if (status && *status >= 400 && *status <= 499 && *status != 408 && *status != 429) {
        m_serverEnded = true;
        qCWarning(lcTerminalMirror).noquote()
            << QStringLiteral("terminal-attach WS rejected: %1 (HTTP %2)").arg(errorText).arg(*status);
        // The view words the refusal as a relay failure of this status: a 401
        // is an expired sign-in, a 403 (whose handshake carries no words of
        // the relay's) a device the account does not approve.
        const QString message = *status == 403
            ? QString()
            : errorText + QStringLiteral(" (HTTP ") + QString::number(*status) + QLatin1Char(')');
        if (auto l = listener())
            l->onRefused(*status, message);
        return;
    }
    // The delay uses the old count and the listener hears the new one: the first drop waits
    // delayMs(0), 250 to 500 ms with the standard back-off, and is reported as attempt 1.
    const int64_t delay = m_backoff.delayMs(m_attempt);
    ++m_attempt;
    m_reconnectTimer.start(int(delay));
    if (auto l = listener())
        l->onReconnecting(m_attempt, delay);
}

void TerminalMirrorClient::runReconnect()
{
    if (!m_closedByUser && !m_serverEnded)
        open();
}

// Skips the back-off: the new socket opens at once, and m_attempt stays as it is.
void TerminalMirrorClient::reattach()
{
    if (m_closedByUser || m_serverEnded)
        return;
    retireSocket(takeSocket(), QWebSocketProtocol::CloseCodeNormal, QStringLiteral("reattach"));
    open();
}

// A second call returns at the first check, so the destructor adds nothing after an explicit
// detach. The listener is not told.
void TerminalMirrorClient::detach()
{
    if (m_closedByUser)
        return;
    m_closedByUser = true;
    m_reconnectTimer.stop();
    stopHeartbeat();
    QWebSocket *socket = takeSocket();
    if (!socket)
        return;
    if (socket->state() != QAbstractSocket::ConnectingState) {
        // The detach frame has to go out before retireSocket() begins the close. A socket that is
        // already closing is only retired.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->sendBinaryMessage(TerminalProtocol::encodeDetach());
        retireSocket(socket, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("detach"));
        return;
    }
    // The peer may already hold the session while its answer to the upgrade
    // is on its way: the socket finishes the handshake on its own, then
    // detaches; one that does not connect in time is dropped.
    socket->disconnect();
    socket->setParent(nullptr);
    // None of these lambdas captures the client, since detach() also runs from the destructor and
    // the socket outlives it.
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    auto *limit = new QTimer(socket);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, socket, drop);
    QObject::connect(socket, &QWebSocket::connected, socket, [socket, limit] {
        // Its close handshake has a bound of its own.
        limit->stop();
        socket->sendBinaryMessage(TerminalProtocol::encodeDetach());
        // This also cuts the drop connections made below, so the normal end of the close handshake
        // does not abort the socket.
        retireSocket(socket, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("detach"));
    });
    QObject::connect(socket, &QWebSocket::disconnected, socket, drop);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, drop);
    limit->start(m_timing.handshakeTimeoutMs);
}

void TerminalMirrorClient::scheduleNextPing()
{
    m_awaitingPong = false;
    // Restarting the one heartbeat timer cancels whatever it was waiting for.
    m_heartbeatTimer.start(m_timing.pingIntervalMs);
}

void TerminalMirrorClient::onHeartbeatTimer()
{
    if (m_closedByUser || m_serverEnded)
        return;
    // One timer serves two waits, and the flag tells which has run out: the pause before a ping,
    // or the wait for its answer.
    if (!m_awaitingPong) {
        m_awaitingPong = true;
        m_heartbeatTimer.start(m_timing.pongTimeoutMs);
        send(TerminalProtocol::encodePing());
        return;
    }
    ++m_missedPongs;
    // With a limit of 2 the order is ping, miss 1, pause, ping, miss 2, reattach. Any message in
    // between sets the count back to 0.
    if (m_missedPongs >= m_timing.missesBeforeReattach) {
        m_awaitingPong = false;
        m_missedPongs = 0;
        reattach();
        return;
    }
    scheduleNextPing();
}

void TerminalMirrorClient::stopHeartbeat()
{
    m_heartbeatTimer.stop();
    m_awaitingPong = false;
    m_missedPongs = 0;
}

void TerminalMirrorClient::send(const QByteArray &frame)
{
    // Frames are dropped, not queued, until the handshake is done. The send methods below share
    // this, so input given during a reconnect is not sent later.
    if (m_socket && m_socketOpened)
        m_socket->sendBinaryMessage(frame);
}

void TerminalMirrorClient::sendResize(int64_t cols, int64_t rows)
{
    send(TerminalProtocol::encodeResize(cols, rows));
}

void TerminalMirrorClient::sendInput(const QByteArray &bytes)
{
    send(TerminalProtocol::encodeInput(bytes));
}

void TerminalMirrorClient::sendHistoryMore()
{
    send(TerminalProtocol::encodeHistoryMore());
}

// The frame arrives already encoded, unlike the arguments of the other send methods.
void TerminalMirrorClient::sendOpenLatency(const QByteArray &frame)
{
    send(frame);
}

void TerminalMirrorClient::sendContentParity(const QString &text)
{
    send(TerminalProtocol::encodeContentParity(text));
}

void TerminalMirrorClient::sendRenderAnomaly(const QString &text)
{
    send(TerminalProtocol::encodeRenderAnomaly(text));
}
