#include "OpenUrlHandoff.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

OpenUrlHandoff::OpenUrlHandoff(QString serverPath, QObject *parent)
    : QObject(parent), m_serverPath(std::move(serverPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &OpenUrlHandoff::acceptConnection);
}

OpenUrlHandoff::~OpenUrlHandoff() = default;

QString OpenUrlHandoff::defaultServerPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/vorlix-desktop-open-url");
}

bool OpenUrlHandoff::listen()
{
    if (m_server.isListening())
        return true;
    // An instance that answers keeps its socket; a file left by one that
    // ended without removing it is replaced.
    QLocalSocket probe;
    probe.connectToServer(m_serverPath);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(m_serverPath);
    return m_server.listen(m_serverPath);
}

void OpenUrlHandoff::acceptConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(5000, socket, [guard] {
            if (guard)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, buffer] {
            if (!guard)
                return;
            buffer->append(guard->readAll());
            if (buffer->size() > maxUrlBytes) {
                guard->abort();
                return;
            }
            const qsizetype newline = buffer->indexOf('\n');
            if (newline < 0)
                return;
            const QUrl url(QString::fromUtf8(buffer->left(newline)), QUrl::StrictMode);
            guard->write("ok\n");
            guard->disconnectFromServer();
            if (url.isValid() && !url.scheme().isEmpty())
                Q_EMIT urlReceived(url);
        });
    }
}

bool OpenUrlHandoff::forward(const QUrl &url, const QString &serverPath, int timeoutMs)
{
    const QByteArray line = url.toEncoded() + '\n';
    if (line.size() > maxUrlBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        reply += socket.readAll();
    }
    return reply.startsWith("ok");
}
