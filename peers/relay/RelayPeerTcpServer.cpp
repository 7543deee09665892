/*
 * Holds each new socket back until its first request head is complete, then decides who answers
 * it. inspect() writes the refusal itself when the gate turns an upgrade down; otherwise
 * handOver() queues the socket for the HTTP server with its bytes unread. Both ways cut this
 * server's handlers, so later requests on the same connection are not inspected.
 */
#include "RelayPeerTcpServer.h"

#include <QMetaObject>
#include <QTcpSocket>

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Refused";
    }
}

} // namespace

void RelayPeerTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    // Covers sockets still held here; handOver() removes it again.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

bool RelayPeerTcpServer::parseHead(const QByteArray &bytes, Head *head)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Splitting at "\n" leaves a "\r" that trimmed() removes. "GET /a?b=1 HTTP/1.1" gives the
    // method "GET" and the target "/a?b=1"; value() yields empty text for missing parts.
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    head->method = requestLine.value(0);
    head->target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            head->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

void RelayPeerTcpServer::inspect(QTcpSocket *socket)
{
    // peek() leaves the bytes in the socket, so each readyRead sees the head from its start and
    // the HTTP server can still read all of it.
    const QByteArray seen = socket->peek(kMaxHeadBytes);
    Head head;
    if (!parseHead(seen, &head)) {
        if (seen.size() >= kMaxHeadBytes)
            handOver(socket);  // not ours to judge: the HTTP server answers it
        return;
    }
    bool upgrade = false;
    for (const auto &header : head.headers) {
        if (header.first.compare("Upgrade", Qt::CaseInsensitive) == 0
            && header.second.compare("websocket", Qt::CaseInsensitive) == 0)
            upgrade = true;
    }
    const int status = upgrade && m_gate ? m_gate(head) : 0;
    if (status <= 0) {
        handOver(socket);
        return;
    }
    // Stops further inspection; the deleteLater connection survives because its receiver is the
    // socket itself.
    socket->disconnect(this);
    const QByteArray body = "{\"error\":\"refused\"}";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                  + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    // Closes after the pending bytes are written, where abort() would discard them.
    socket->disconnectFromHost();
}

void RelayPeerTcpServer::handOver(QTcpSocket *socket)
{
    socket->disconnect(this);
    // The HTTP server takes over the socket's lifetime, so it must no longer delete itself on
    // disconnect.
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Queued before the signal, since listeners fetch the socket with nextPendingConnection().
    addPendingConnection(socket);
    Q_EMIT newConnection();
    // The head is still unread in the socket: let the HTTP server read it now.
    QMetaObject::invokeMethod(
        socket, [socket] { Q_EMIT socket->readyRead(); }, Qt::QueuedConnection);
}
