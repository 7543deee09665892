/*
 * Listens on a loopback port for one WebSocket, takes it as the page once it has sent the token,
 * then sends batches of calls over it and matches the answers to them. Each batch gets a ticket,
 * which stays in m_open from send() until an acknowledgement or the loss of the connection takes
 * it out. close() instead forgets the open tickets without a signal.
 */
#include "TerminalPageStream.h"

#include "RealTerminalLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include <algorithm>

namespace {

QString randomToken()
{
    // Eight 32-bit words from the system generator are 32 random bytes, which become 64 hex
    // characters.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

// Compares without an early exit, so the time taken tells nothing of the token.
bool sameToken(const QString &a, const QString &b)
{
    // Must come first: the loop indexes b by the length of a.
    if (a.size() != b.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= a.at(i).unicode() ^ b.at(i).unicode();
    return difference == 0;
}

} // namespace

TerminalPageStream::TerminalPageStream(QObject *parent)
    : PageChannel(parent), m_server(QStringLiteral("vorlix-terminal-page"), QWebSocketServer::NonSecureMode),
      m_token(randomToken())
{
    m_server.setMaxPendingConnections(1);
    connect(&m_server, &QWebSocketServer::newConnection, this, &TerminalPageStream::onNewConnection);
    // Port 0 lets the system pick a free port; when listening fails, m_port stays 0.
    if (m_server.listen(QHostAddress::LocalHost, 0))
        m_port = m_server.serverPort();
    else
        qCWarning(lcRealTerminal).noquote() << "page stream unavailable:" << m_server.errorString();
}

TerminalPageStream::~TerminalPageStream()
{
    close();
}

void TerminalPageStream::close()
{
    m_server.close();
    if (m_page) {
        QWebSocket *page = m_page;
        m_page = nullptr;
        // Cut before closing, so that onPageGone() does not run and a deliberate close reports
        // neither a loss nor a disconnection.
        page->disconnect(this);
        page->close();
        page->deleteLater();
    }
    m_open.clear();
}

void TerminalPageStream::onNewConnection()
{
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(64 * 1024);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &message) { onAuthenticating(socket, message); });
        // Token and reports are both text, so a binary message ends the connection, before or
        // after the token.
        connect(socket, &QWebSocket::binaryMessageReceived, socket, [socket]() { socket->close(); });
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so the check is dropped when the socket is destroyed
        // first.
        QTimer::singleShot(authenticationWindow, socket, [this, socket]() {
            if (socket != m_page)
                socket->close();
        });
    }
}

// Gets the text messages of every socket: a socket's first must be the token, and those after it
// are reports. While a page is connected, another socket is refused even with the right token.
void TerminalPageStream::onAuthenticating(QWebSocket *socket, const QString &message)
{
    if (socket == m_page) {
        onPageMessage(message);
        return;
    }
    if (m_page || !sameToken(message, m_token)) {
        qCWarning(lcRealTerminal) << "page stream: a connection without the page's token was closed";
        socket->close();
        return;
    }
    m_page = socket;
    m_server.close();  // nobody else gets in
    connect(socket, &QWebSocket::disconnected, this, &TerminalPageStream::onPageGone);
    Q_EMIT connected();
}

void TerminalPageStream::onPageMessage(const QString &message)
{
    const QJsonObject report = QJsonDocument::fromJson(message.toUtf8()).object();
    // Text that is not JSON, or has no ack, gives 0, which is no ticket because numbering starts
    // at 1. A ticket is removed once, so a repeated answer emits nothing.
    const quint64 ticket = quint64(report.value(QLatin1String("ack")).toDouble());
    if (m_open.remove(ticket))
        Q_EMIT answered(ticket, report.toVariantMap());
}

void TerminalPageStream::onPageGone()
{
    m_page = nullptr;
    // Emptied before the signals go out, and sorted because a set has no order: ascending tickets
    // are the order of sending.
    QList<quint64> open = std::exchange(m_open, {}).values();
    std::sort(open.begin(), open.end());
    // Before `disconnected`: whoever sends through this stream learns of the loss while still listening to it.
    if (!open.isEmpty())
        Q_EMIT lost(open);
    Q_EMIT disconnected();
}

quint64 TerminalPageStream::send(const QList<TerminalPageCall> &calls)
{
    const quint64 ticket = m_next++;
    if (!m_page) {
        // Queued, so the caller has the ticket in hand before it is reported lost.
        QMetaObject::invokeMethod(this, [this, ticket]() { Q_EMIT lost({ticket}); }, Qt::QueuedConnection);
        return ticket;
    }
    m_open.insert(ticket);
    QStringList texts;
    // Sends the text calls gathered so far as one message. With ack it sends even when none are
    // left, as in {"calls":[],"ack":7}; otherwise the ticket would get no answer.
    auto sendTexts = [&](bool ack) {
        if (texts.isEmpty() && !ack)
            return;
        QString message = QLatin1String("{\"calls\":[") + texts.join(QLatin1Char(',')) + QLatin1Char(']');
        if (ack)
            message += QLatin1String(",\"ack\":") + QString::number(ticket);
        message += QLatin1Char('}');
        m_page->sendTextMessage(message);
        texts.clear();
    };
    for (const TerminalPageCall &call : calls) {
        if (!call.hasBytes()) {
            texts << call.jsonEntry();
            continue;
        }
        // Earlier text calls go first, which keeps the batch in order. With ticket 5, calls A, B
        // (with bytes) and C leave as text with A, binary B, then text with C and the ack 5.
        sendTexts(false);
        const QByteArray entry = call.jsonEntry().toUtf8();
        QByteArray message(4, Qt::Uninitialized);
        // The length counts UTF-8 bytes, not characters: a 20-byte entry with 1000 bytes of data
        // makes a 1024-byte message that starts 00 00 00 14.
        qToBigEndian(quint32(entry.size()), message.data());
        message.reserve(4 + entry.size() + call.bytes().size());
        message += entry;
        message += call.bytes();
        m_page->sendBinaryMessage(message);
    }
    sendTexts(true);
    // Out now: the main thread may stay busy a while (drawing the pane the batch is for) before it would write.
    m_page->flush();
    return ticket;
}
