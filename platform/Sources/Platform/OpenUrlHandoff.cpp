/*
 * Passes a URL as one encoded line to a listening instance and reports whether it was
 * acknowledged. The receiving side accepts any line the server delivers, then parses it and emits
 * urlReceived only for a valid URL with a scheme.
 */
#include "OpenUrlHandoff.h"

#include <QLocalSocket>

OpenUrlHandoff::OpenUrlHandoff(QString serverPath, QObject *parent)
    : QObject(parent), m_server(std::move(serverPath), maxUrlBytes, [](const QByteArray &) { return true; })
{
    connect(&m_server, &LocalLineServer::lineReceived, this, [this](const QByteArray &line) {
        const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            Q_EMIT urlReceived(url);
    });
}

OpenUrlHandoff::~OpenUrlHandoff() = default;

QString OpenUrlHandoff::serverPathFor(const QString &instanceKey)
{
    return LocalLineServer::socketPath(QStringLiteral("open-url-"), instanceKey);
}

bool OpenUrlHandoff::listen() { return m_server.listen(); }

bool OpenUrlHandoff::forward(const QUrl &url, const QString &serverPath, int timeoutMs)
{
    // The newline counts towards the limit here as it does in the server, so the encoded URL may
    // take 8191 bytes at most.
    const QByteArray line = url.toEncoded() + '\n';
    if (line.size() > maxUrlBytes || serverPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    // The timeout applies to each wait separately; a timeout or a closed connection leaves the
    // loop with what has arrived.
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        reply += socket.readAll();
    }
    return reply.startsWith("ok");
}
