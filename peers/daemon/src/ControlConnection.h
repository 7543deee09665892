#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <nlohmann/json_fwd.hpp>

#include <optional>

class AgentHistoryStream;
class ControlServer;
class QLocalSocket;
class TerminalAttach;

// One client connection: reads request lines, answers each by its id, and
// carries the streams ("watch", "terminal-attach", "claude-history") opened on it until they
// end, are cancelled, or the client goes away. A connection that stays idle
// past the server's limit is ended.
class ControlConnection : public QObject {
    Q_OBJECT
public:
    ControlConnection(QLocalSocket *socket, ControlServer &server, QObject *parent = nullptr);
    ~ControlConnection() override;

private:
    struct Stream {
        quint64 watchHandle = 0;
        quint64 session = 0;  // the watch stream's session of the recorded activity
        QPointer<TerminalAttach> attach;
        QPointer<AgentHistoryStream> history;
    };

    void readLines();
    void handleLine(const QByteArray &line);
    void handleRequest(const QString &id, const QString &zav, const nlohmann::json &args);
    void startWatch(const QString &id);
    void startAttach(const QString &id, const nlohmann::json &args);
    void startHistory(const QString &id, const nlohmann::json &args);
    void terminalInput(const QString &id, const nlohmann::json &args);
    void terminalDetach(const QString &id, const nlohmann::json &args);
    void cancel(const QString &id);
    // A stream that ended by itself: its last line ("done", or the error), then endStream.
    void finishStream(const QString &id, const std::optional<QString> &error);
    void endStream(const QString &id);

    void write(const nlohmann::json &frame);
    void writeRaw(const QByteArray &line);
    void replyData(const QString &id, nlohmann::json data);
    void replyError(const std::optional<QString> &id, const QString &error);
    void closeAll();
    // Ends the connection with an error line (the server sends it and closes the socket).
    void endWithError(const QString &error);
    // Idle: no stream open, no request being answered, no reply unsent.
    bool isIdle() const;
    void idleLimitReached();
    // Tells the server what this connection holds now (unfinished request
    // bytes and unsent replies); false when all connections together hold
    // more than the server allows.
    bool countBufferedBytes();

    QLocalSocket *m_socket;
    ControlServer &m_server;
    QByteArray m_buffer;
    qsizetype m_consumed = 0;  // bytes of m_buffer already handled
    QHash<QString, Stream> m_streams;
    bool m_closed = false;
    qint64 m_countedBytes = 0;
    int m_requestsInWork = 0;
    QTimer m_idleTimer;  // restarted by every byte received
};
