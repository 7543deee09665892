#pragma once

#include "LocalLineServer.h"

#include <QObject>
#include <QString>
#include <QUrl>

// Hands URLs opened for the app (its URL scheme, started by the desktop as
// `VorlixDesktop <url>`) to the instance already running: that instance listens
// on a local socket in this user's private runtime folder, named after the
// instance; a second start for the same instance forwards its URL there and
// ends.
class OpenUrlHandoff : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxUrlBytes = 8192;

    explicit OpenUrlHandoff(QString serverPath, QObject *parent = nullptr);
    ~OpenUrlHandoff() override;

    // "open-url-<digest of the key>" in this user's private runtime folder;
    // the key names the instance (empty without a private folder).
    static QString serverPathFor(const QString &instanceKey);

    // Starts listening (replacing a stale socket file). False when it cannot.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    const QString &serverPath() const { return m_server.serverPath(); }

    // Sends the URL to the running instance; false when none took it in time.
    static bool forward(const QUrl &url, const QString &serverPath, int timeoutMs = 2000);

Q_SIGNALS:
    void urlReceived(const QUrl &url);

private:
    LocalLineServer m_server;
};
