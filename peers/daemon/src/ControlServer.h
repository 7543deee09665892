#pragma once

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "TerminalPaneControl.h"
#include "TerminalSessionLog.h"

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
    QList<TerminalAttach *> attachesOf(const QString &paneId) const;

    // Which attach of a pane holds control; which frames the clients sent.
    TerminalPaneControl &paneControl() { return m_paneControl; }
    TerminalSessionLog &sessionLog() { return m_sessionLog; }

private:
    void acceptConnections();

    DaemonContext &m_context;
    PaneWatcher *m_watcher;
    QLocalServer m_server;
    QHash<QString, QPointer<TerminalAttach>> m_attaches;
    TerminalPaneControl m_paneControl;
    TerminalSessionLog m_sessionLog;
};
