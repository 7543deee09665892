#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// A scripted stand-in for the daemon's control socket: a Unix-domain server
// whose test decides, line by line, what to answer. Every received line is
// recorded per connection with its arrival time, and so is the client's close.
class ScriptedControlPeer : public QObject {
    Q_OBJECT
public:
    class Session;
    // Called for each complete line a client sends (without the LF).
    using Responder = std::function<void(Session &session, const QByteArray &line)>;

    explicit ScriptedControlPeer(QObject *parent = nullptr);
    ~ScriptedControlPeer() override;

    bool listen(const QString &socketPath);
    void stop();  // stops listening and removes the socket file
    QString socketPath() const { return m_socketPath; }

    void setResponder(Responder responder) { m_responder = std::move(responder); }

    int sessionCount() const { return int(m_sessions.size()); }
    Session *session(int index) const;
    QList<QByteArray> allLines() const;
    bool waitForSessions(int count, int timeoutMs = 5000);
    bool waitForLines(int count, int timeoutMs = 5000);
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    // Helpers for building replies.
    static QJsonObject parse(const QByteArray &line);
    static QString requestId(const QByteArray &line);
    static QString command(const QByteArray &line);
    // {"id": <the line's id>, ...members} as one compact JSON text.
    static QByteArray replyTo(const QByteArray &line, const QJsonObject &members);
    static QByteArray okData(const QByteArray &line, const QJsonValue &data);

    class Session : public QObject {
    public:
        Session(ScriptedControlPeer *peer, QLocalSocket *socket);

        void write(const QByteArray &bytes);
        void writeLine(const QByteArray &line) { write(line + '\n'); }
        void writeLater(int ms, const QByteArray &bytes);
        // Each chunk as its own write, gapMs apart (split reads on the client).
        void writeChunks(const QList<QByteArray> &chunks, int gapMs);
        void close();
        void closeLater(int ms);

        const QList<QByteArray> &lines() const { return m_lines; }
        qint64 lineTimeMs(int index) const { return m_lineTimes.value(index, -1); }
        bool isClosed() const { return m_closedAtMs >= 0; }
        qint64 closedAtMs() const { return m_closedAtMs; }
        bool waitForLines(int count, int timeoutMs = 5000);
        bool waitForClose(int timeoutMs = 5000);

    private:
        void onReadyRead();
        ScriptedControlPeer *m_peer;
        QPointer<QLocalSocket> m_socket;
        QByteArray m_buffer;
        QList<QByteArray> m_lines;
        QList<qint64> m_lineTimes;
        qint64 m_closedAtMs = -1;
    };

private:
    void onNewConnection();

    QLocalServer *m_server;
    QString m_socketPath;
    Responder m_responder;
    QList<Session *> m_sessions;
    QElapsedTimer m_clock;
};
