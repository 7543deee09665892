#pragma once

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

#include "TerminalPaneControl.h"
#include "TerminalSessionLog.h"

class ControlConnection;
class QLocalSocket;
class DaemonContext;
class PaneWatcher;
class TerminalAttach;

// The control socket: accepts connections of this user only and keeps the
// terminal-attach sessions that "terminal-input" and "terminal-detach" name.
// What its connections may hold is bounded: their number, and the bytes of
// unfinished requests and unsent replies of all of them together; the
// connection past a bound gets an error line and is closed. So that idle
// clients cannot hold every place, a connection with no stream open, no
// request being answered and nothing received for the idle limit is ended
// the same way.
class ControlServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxConnections = 64;
        qint64 maxBufferedBytes = 128 * 1024 * 1024;
        // Longer than any request of the app takes (10 s at most).
        std::chrono::milliseconds idleConnectionLimit{30000};
        // The defaults, or VORLIX_DAEMON_MAX_CONNECTIONS,
        // VORLIX_DAEMON_MAX_BUFFERED_BYTES and VORLIX_DAEMON_IDLE_CONNECTION_MS
        // when set to a positive number.
        static Limits fromEnvironment();
    };

    ControlServer(DaemonContext &context, Limits limits = Limits::fromEnvironment(), QObject *parent = nullptr);
    ~ControlServer() override;

    // Listens at `path` (the file is made 0600); false with `error` set when it cannot.
    bool listen(const QString &path, QString *error);
    void close();

    DaemonContext &context() { return m_context; }
    PaneWatcher &watcher() { return *m_watcher; }

    void registerAttach(TerminalAttach *attach);
    void unregisterAttach(const QString &sessionId);
    TerminalAttach *attach(const QString &sessionId) const;
    QList<TerminalAttach *> attachesOf(const QString &paneId) const;
    // After a switch of the mirrored tmux server: the attaches and the pane
    // watch follow it at once.
    void tmuxSourceChosen();

    // Which attach of a pane holds control; which frames the clients sent.
    TerminalPaneControl &paneControl() { return m_paneControl; }
    TerminalSessionLog &sessionLog() { return m_sessionLog; }

    const Limits &limits() const { return m_limits; }
    // Kept by the connections: their count, and their change in buffered bytes.
    void connectionOpened() { ++m_connections; }
    void connectionClosed() { --m_connections; }
    void addBufferedBytes(qint64 delta) { m_bufferedBytes += delta; }
    bool bufferedBytesOverLimit() const { return m_bufferedBytes > m_limits.maxBufferedBytes; }

    // Takes the socket over, sends it one error line and closes it: what the
    // client still sends meanwhile is dropped (closing on unread input would
    // reset the connection and lose the line), for at most two seconds.
    void endWithError(QLocalSocket *socket, const QString &error);

private:
    void acceptConnections();

    DaemonContext &m_context;
    Limits m_limits;
    int m_connections = 0;
    qint64 m_bufferedBytes = 0;
    PaneWatcher *m_watcher;
    QLocalServer m_server;
    QHash<QString, QPointer<TerminalAttach>> m_attaches;
    TerminalPaneControl m_paneControl;
    TerminalSessionLog m_sessionLog;
};
