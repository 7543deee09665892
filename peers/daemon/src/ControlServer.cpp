#include "ControlServer.h"

#include "ControlConnection.h"
#include "PaneWatcher.h"
#include "TerminalAttach.h"

#include <QFile>
#include <QLocalSocket>
#include <QTextStream>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The peer's credentials, from the kernel.
std::optional<struct ucred> peerCredentials(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::nullopt;
    return cred;
}

} // namespace

namespace {

// How long the holder of a pane must not have typed before a mirror's keystroke takes control.
qint64 terminalInputIdleMs()
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable("VORLIX_DAEMON_TERMINAL_IDLE_MS").toLongLong(&ok);
    return ok && value >= 0 ? value : 30000;
}

} // namespace

ControlServer::Limits ControlServer::Limits::fromEnvironment()
{
    Limits limits;
    bool ok = false;
    if (const int value = qEnvironmentVariableIntValue("VORLIX_DAEMON_MAX_CONNECTIONS", &ok); ok && value > 0)
        limits.maxConnections = value;
    if (const qint64 value = qEnvironmentVariable("VORLIX_DAEMON_MAX_BUFFERED_BYTES").toLongLong(&ok); ok && value > 0)
        limits.maxBufferedBytes = value;
    if (const qint64 value = qEnvironmentVariable("VORLIX_DAEMON_IDLE_CONNECTION_MS").toLongLong(&ok); ok && value > 0)
        limits.idleConnectionLimit = std::chrono::milliseconds(value);
    return limits;
}

ControlServer::ControlServer(DaemonContext &context, Limits limits, QObject *parent)
    : QObject(parent), m_context(context), m_limits(limits), m_watcher(new PaneWatcher(context, 1000, this)),
      m_paneControl(terminalInputIdleMs()),
      m_sessionLog(qEnvironmentVariable("VORLIX_DAEMON_TEST_HOOKS") == QLatin1String("1"))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ControlServer::acceptConnections);
}

ControlServer::~ControlServer()
{
    close();
    // Connections end their streams through the watcher and the attach table,
    // so they go first, while both still exist.
    qDeleteAll(findChildren<ControlConnection *>(Qt::FindDirectChildrenOnly));
}

bool ControlServer::listen(const QString &path, QString *error)
{
    // Any socket file left at the path is stale: the caller holds the daemon lock.
    QFile::remove(path);
    const mode_t previous = ::umask(0077);
    const bool ok = m_server.listen(path);
    ::umask(previous);
    if (!ok) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, m_server.errorString());
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return true;
}

void ControlServer::close()
{
    const QString path = m_server.fullServerName();
    if (m_server.isListening()) {
        m_server.close();
        QFile::remove(path);
    }
}

void ControlServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        const std::optional<struct ucred> peer = peerCredentials(socket->socketDescriptor());
        if (!peer || peer->uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_connections >= m_limits.maxConnections) {
            endWithError(socket, QStringLiteral("too many connections: the daemon serves at most %1 at a time; try again later")
                               .arg(m_limits.maxConnections));
            continue;
        }
        // Who connected, on the daemon's log (its standard error).
        QTextStream(stderr) << "vorlix daemon: control connection from pid " << peer->pid << Qt::endl;
        new ControlConnection(socket, *this, this);
    }
}

void ControlServer::endWithError(QLocalSocket *socket, const QString &error)
{
    socket->setParent(this);
    socket->setReadBufferSize(64 * 1024);
    const nlohmann::json frame{{"ok", false}, {"error", error.toStdString()}};
    socket->write(QByteArray::fromStdString(frame.dump()) + '\n');
    connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
    // Once the line is out, the client sees the end of the stream.
    const auto endWriting = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QLocalSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QLocalSocket::bytesWritten, socket, endWriting);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(2000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->flush();
    endWriting();
    socket->readAll();
}

void ControlServer::registerAttach(TerminalAttach *attach)
{
    m_attaches.insert(attach->sessionId(), attach);
}

void ControlServer::unregisterAttach(const QString &sessionId)
{
    const QPointer<TerminalAttach> attach = m_attaches.take(sessionId);
    if (attach)
        m_paneControl.removed(attach.data());
}

QList<TerminalAttach *> ControlServer::attachesOf(const QString &paneId) const
{
    QList<TerminalAttach *> out;
    for (const auto &attach : m_attaches) {
        if (attach && attach->paneId() == paneId)
            out.append(attach.data());
    }
    return out;
}

void ControlServer::tmuxSourceChosen()
{
    // An attach reads the server it began on: one of another server ends
    // with the word to attach again, which reaches the pane of that id on
    // the server mirrored now, as the pane list has it.
    const QString socket = m_context.tmux().socketPath();
    const QList<QPointer<TerminalAttach>> attaches = m_attaches.values();
    for (const QPointer<TerminalAttach> &attach : attaches) {
        if (attach && attach->tmuxSocket() != socket)
            attach->endWithExit(QStringLiteral("peer_exited_retry"));
    }
    m_watcher->refresh();
}

TerminalAttach *ControlServer::attach(const QString &sessionId) const
{
    return m_attaches.value(sessionId).data();
}
