/*
 * Serves a byte array as a forward-only device: m_read advances with each read and nothing moves
 * it back. send builds one per request and ties its lifetime to the reply.
 */
#include "OneShotBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstring>

OneShotBody::OneShotBody(QByteArray bytes, QObject *parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

// Adds what QIODevice has already buffered, since those bytes have left m_bytes but not reached
// the caller.
qint64 OneShotBody::bytesAvailable() const
{
    return m_bytes.size() - m_read + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, m_bytes.size() - m_read);
    // The end is reported as -1, which an empty body gives at once.
    if (n <= 0)
        return m_read == m_bytes.size() ? -1 : 0;
    std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
    m_read += n;
    return n;
}

QNetworkReply *OneShotBody::send(QNetworkAccessManager *session, QNetworkRequest request, const QByteArray &method,
                                 const QByteArray &body)
{
    // Unbuffered, so the network layer reads this device itself and cannot
    // keep a copy to send again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new OneShotBody(body);
    QNetworkReply *reply = session->sendCustomRequest(request, method, device);
    device->setParent(reply);
    return reply;
}
