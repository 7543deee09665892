#pragma once

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

class ControlConnection;
class DaemonContext;
class PaneWatcher;
class TerminalAttach;

// The control socket: accepts connections of this user only and keeps the
// terminal-attach sessions that "terminal-input" and "terminal-detach" name.
class ControlServer : public QObject {
    Q_OBJECT
public:
    ControlServer(DaemonContext &context, QObject *parent = nullptr);
    ~ControlServer() override;

    // Listens at `path` (the file is made 0600); false with `error` set when it cannot.
    bool listen(const QString &path, QString *error);
    void close();

    DaemonContext &context() { return m_context; }
    PaneWatcher &watcher() { return *m_watcher; }

    void registerAttach(TerminalAttach *attach);
    void unregisterAttach(const QString &sessionId);
    TerminalAttach *attach(const QString &sessionId) const;

private:
    void acceptConnections();

    DaemonContext &m_context;
    PaneWatcher *m_watcher;
    QLocalServer m_server;
    QHash<QString, QPointer<TerminalAttach>> m_attaches;
};
