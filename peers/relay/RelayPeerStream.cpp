/*
 * Feeds a response body in HTTP chunks to a socket whose head is already written. Data passes
 * through send(), also for sendEvent(). finish(), drop() and the socket's own signals meet in
 * markClosed(), whose m_open check lets closed() go out once at most.
 */
#include "RelayPeerStream.h"

RelayPeerStream::RelayPeerStream(QTcpSocket *socket, RelayPeerRequest request, QObject *parent)
    : QObject(parent), m_socket(socket), m_request(std::move(request))
{
    if (socket) {
        connect(socket, &QTcpSocket::disconnected, this, &RelayPeerStream::markClosed);
        connect(socket, &QObject::destroyed, this, &RelayPeerStream::markClosed);
    } else {
        // Set directly, without closed(), as nothing can be connected to the signal yet.
        m_open = false;
    }
}

bool RelayPeerStream::isOpen() const
{
    return m_open && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool RelayPeerStream::send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    // A chunk of size zero would end the body, so empty input writes nothing and counts as sent.
    if (bytes.isEmpty())
        return true;
    // The size is in hex: 26 bytes are announced as "1a".
    m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    m_socket->flush();
    return true;
}

bool RelayPeerStream::sendEvent(const QByteArray &data, const QByteArray &event)
{
    QByteArray text;
    if (!event.isEmpty())
        text += "event: " + event + "\n";
    for (const QByteArray &line : data.split('\n'))
        text += "data: " + line + "\n";
    text += "\n";
    return send(text);
}

void RelayPeerStream::finish()
{
    if (!isOpen())
        return;
    m_socket->write("0\r\n\r\n");
    m_socket->flush();
    markClosed();
}

void RelayPeerStream::drop()
{
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    markClosed();
}

void RelayPeerStream::markClosed()
{
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT closed();
}
