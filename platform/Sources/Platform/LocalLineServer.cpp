/*
 * Serves one-line requests on a local socket restricted to the current user. listen() first makes
 * sure nobody else answers at the path; after that each connection gathers bytes in its own buffer
 * until a newline, the size limit or a timeout ends it. The acceptor decides on the reply, and
 * accepted lines leave through lineReceived.
 */
#include "LocalLineServer.h"

#include "XdgPaths.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

LocalLineServer::LocalLineServer(QString serverPath, qsizetype maxLineBytes, Acceptor accept, QObject *parent)
    : QObject(parent), m_serverPath(std::move(serverPath)), m_maxLineBytes(maxLineBytes), m_accept(std::move(accept))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LocalLineServer::acceptConnection);
}

LocalLineServer::~LocalLineServer() = default;

QString LocalLineServer::runtimeFolder()
{
    // Room for the socket names below.
    return XdgPaths::privateRuntimeFolder(QStringLiteral("vorlix-desktop"), 40);
}

QString LocalLineServer::socketPath(const QString &prefix, const QString &key)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    // Hashing gives a name of fixed length whatever the key holds, which matters because socket
    // paths have a small size limit.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return folder + QLatin1Char('/') + prefix + QString::fromLatin1(digest.left(8).toHex());
}

bool LocalLineServer::listen()
{
    if (m_server.isListening())
        return true;
    if (m_serverPath.isEmpty())
        return false;
    // An instance that answers keeps its socket; a file left by one that
    // ended without removing it is replaced.
    QLocalSocket probe;
    probe.connectToServer(m_serverPath);
    if (probe.waitForConnected(500))
        return false;
    // Must come after the probe: removing the file earlier would cut a live instance off from
    // later starts.
    QLocalServer::removeServer(m_serverPath);
    return m_server.listen(m_serverPath);
}

void LocalLineServer::acceptConnection()
{
    // Drains the queue, as several connections may be waiting by the time the slot runs.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        // Shared by successive readyRead calls, since a line may arrive in pieces such as "rai"
        // and "se\n".
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bounds the whole connection to five seconds, so a silent client does not hold it open.
        // The socket as context cancels the timer when it is deleted.
        QTimer::singleShot(5000, socket, [guard] {
            if (guard)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, buffer] {
            if (!guard)
                return;
            buffer->append(guard->readAll());
            // Counts everything received, the newline included.
            if (buffer->size() > m_maxLineBytes) {
                guard->abort();
                return;
            }
            const qsizetype newline = buffer->indexOf('\n');
            if (newline < 0)
                return;
            const QByteArray line = buffer->left(newline);
            const bool accepted = m_accept(line);
            if (accepted)
                guard->write("ok\n");
            // Pending bytes are still written before the socket closes, so the "ok" is not lost.
            guard->disconnectFromServer();
            if (accepted)
                Q_EMIT lineReceived(line);
        });
    }
}
