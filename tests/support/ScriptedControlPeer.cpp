/*
 * Runs a local-socket server whose answers come from the test's responder. Each connection becomes
 * a Session that stays in the list, in order of arrival, until the peer is destroyed, so its lines
 * and close time can be read after the client has gone. A Session cuts the incoming bytes at each
 * LF, records the line and then hands it to the responder, which answers through that Session. Set
 * the responder before the client sends: earlier lines are not replayed.
 */
#include "support/TestWait.h"
#include "ScriptedControlPeer.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>

ScriptedControlPeer::ScriptedControlPeer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_clock.start();
    connect(m_server, &QLocalServer::newConnection, this, &ScriptedControlPeer::onNewConnection);
}

ScriptedControlPeer::~ScriptedControlPeer() { stop(); }

bool ScriptedControlPeer::listen(const QString &socketPath)
{
    // A socket file left by a run that died would make listen fail.
    QLocalServer::removeServer(socketPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath))
        return false;
    m_socketPath = m_server->fullServerName();
    return true;
}

void ScriptedControlPeer::stop()
{
    if (m_server->isListening())
        m_server->close();
    if (!m_socketPath.isEmpty())
        QFile::remove(m_socketPath);
}

// Null when there is no session at that index.
ScriptedControlPeer::Session *ScriptedControlPeer::session(int index) const { return m_sessions.value(index); }

QList<QByteArray> ScriptedControlPeer::allLines() const
{
    QList<QByteArray> out;
    for (const Session *s : m_sessions)
        out += s->lines();
    return out;
}

bool ScriptedControlPeer::waitForSessions(int count, int timeoutMs)
{
    return TestWait::until([&] { return sessionCount() >= count; }, timeoutMs);
}

bool ScriptedControlPeer::waitForLines(int count, int timeoutMs)
{
    return TestWait::until([&] { return allLines().size() >= count; }, timeoutMs);
}

void ScriptedControlPeer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        m_sessions.append(new Session(this, socket));
}

QJsonObject ScriptedControlPeer::parse(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }

QString ScriptedControlPeer::requestId(const QByteArray &line) { return parse(line).value(QStringLiteral("id")).toString(); }

QString ScriptedControlPeer::command(const QByteArray &line) { return parse(line).value(QStringLiteral("zav")).toString(); }

QByteArray ScriptedControlPeer::replyTo(const QByteArray &line, const QJsonObject &members)
{
    QJsonObject reply = members;
    // Inserted last, so the request's id wins over an "id" in members.
    reply.insert(QStringLiteral("id"), requestId(line));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray ScriptedControlPeer::okData(const QByteArray &line, const QJsonValue &data)
{
    return replyTo(line, {{QStringLiteral("ok"), true}, {QStringLiteral("data"), data}});
}

ScriptedControlPeer::Session::Session(ScriptedControlPeer *peer, QLocalSocket *socket)
    : QObject(peer), m_peer(peer), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &Session::onReadyRead);
    connect(socket, &QLocalSocket::disconnected, this, [this] {
        if (m_closedAtMs < 0)
            m_closedAtMs = m_peer->elapsedMs();
    });
    // Bytes that came before the connect above may raise no further readyRead. The read waits for
    // the event loop, so the session is already in the peer's list when the responder runs.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &Session::onReadyRead);
}

void ScriptedControlPeer::Session::onReadyRead()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    qsizetype lf;
    while ((lf = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(lf);
        // The line leaves the buffer before the responder runs, so a nested read goes on with the
        // next one. From a, LF, b the line is a, and b stays until its own LF comes.
        m_buffer.remove(0, lf + 1);
        m_lines.append(line);
        m_lineTimes.append(m_peer->elapsedMs());
        if (m_peer->m_responder)
            m_peer->m_responder(*this, line);
    }
}

void ScriptedControlPeer::Session::write(const QByteArray &bytes)
{
    // A delayed write may fire after the client has gone; its bytes are dropped silently.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void ScriptedControlPeer::Session::writeLater(int ms, const QByteArray &bytes)
{
    QTimer::singleShot(ms, this, [this, bytes] { write(bytes); });
}

void ScriptedControlPeer::Session::writeChunks(const QList<QByteArray> &chunks, int gapMs)
{
    // Delays count from this call: with a gap of 50, three chunks go at about 0, 50 and 100 ms,
    // even the first one from the event loop.
    for (int i = 0; i < chunks.size(); ++i)
        writeLater(gapMs * i, chunks.at(i));
}

void ScriptedControlPeer::Session::close()
{
    if (m_socket) {
        m_socket->flush();
        m_socket->disconnectFromServer();
    }
}

void ScriptedControlPeer::Session::closeLater(int ms) { QTimer::singleShot(ms, this, [this] { close(); }); }

bool ScriptedControlPeer::Session::waitForLines(int count, int timeoutMs)
{
    return TestWait::until([&] { return m_lines.size() >= count; }, timeoutMs);
}

bool ScriptedControlPeer::Session::waitForClose(int timeoutMs)
{
    return TestWait::until([&] { return isClosed(); }, timeoutMs);
}
