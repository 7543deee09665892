#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

// A user-only local socket on which later starts of the app hand one line to
// the running instance. Each connection sends one line ending in "\n" (at
// most `maxLineBytes`); `accept` decides whether it is answered "ok\n", and an
// accepted line is emitted once its connection is closed.
class LocalLineServer : public QObject {
    Q_OBJECT
public:
    using Acceptor = std::function<bool(const QByteArray &line)>;

    LocalLineServer(QString serverPath, qsizetype maxLineBytes, Acceptor accept, QObject *parent = nullptr);
    ~LocalLineServer() override;

    // This user's private folder for the app's sockets (XdgPaths::
    // privateRuntimeFolder); empty when there is none.
    static QString runtimeFolder();
    // "<runtimeFolder>/<prefix><16 hex digits of the key's SHA-256>": one
    // socket per key, the same for every start that knows the key.
    static QString socketPath(const QString &prefix, const QString &key);

    // Starts listening (replacing a socket file nobody answers on); false when
    // another instance answers there or listening fails.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    const QString &serverPath() const { return m_serverPath; }

Q_SIGNALS:
    void lineReceived(const QByteArray &line);

private:
    void acceptConnection();

    QString m_serverPath;
    qsizetype m_maxLineBytes;
    Acceptor m_accept;
    QLocalServer m_server;
};
