/*
 * Writes HTTP/1.1 responses by hand onto the socket of one recorded request. An exchange takes one
 * answer: reply() and startStream() share m_answered, and whichever comes first wins. A reply is
 * serialized whole by write(), at once or from a timer, while startStream() sends just the head
 * and leaves the body to a RelayPeerStream on the same socket.
 */
#include "RelayPeerExchange.h"

#include "RelayPeerStream.h"

#include <QTimer>

RelayPeerExchange::RelayPeerExchange(QTcpSocket *socket, RelayPeerRequest request, QObject *parent)
    : QObject(parent), m_socket(socket), m_request(std::move(request))
{
}

bool RelayPeerExchange::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QByteArray RelayPeerExchange::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

void RelayPeerExchange::reply(const RelayPeerReply &reply)
{
    if (m_answered)
        return;
    // Set before the delay starts, so another answer given during the wait is already turned away.
    m_answered = true;
    if (reply.delayMs > 0) {
        // With `this` as context the timer does nothing once the exchange is destroyed.
        QTimer::singleShot(reply.delayMs, this, [this, reply] { write(reply); });
        return;
    }
    write(reply);
}

void RelayPeerExchange::write(const RelayPeerReply &reply)
{
    if (!m_socket)
        return;
    if (reply.dropConnection) {
        m_socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &h : reply.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
        head += h.first + ": " + h.second + "\r\n";
    }
    // A scripted Content-Length goes out as given, even if it differs from the body size.
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    m_socket->write(head + reply.body);
    m_socket->flush();
}

RelayPeerStream *RelayPeerExchange::startStream(int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                                                QObject *owner)
{
    // The caller gets a stream object in every case; after an earlier answer, or without a socket,
    // it is one that starts closed.
    auto *stream = new RelayPeerStream(m_answered ? nullptr : m_socket.data(), m_request, owner);
    if (m_answered || !m_socket)
        return stream;
    m_answered = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &h : headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    m_socket->write(head);
    m_socket->flush();
    return stream;
}
