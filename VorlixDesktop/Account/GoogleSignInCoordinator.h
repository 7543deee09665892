#pragma once

#include "GoogleOAuthConfig.h"

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QTcpSocket;
class UrlOpener;

// Google's authorization-code flow with PKCE (S256) in the browser. The
// redirect comes back to a one-shot HTTP listener on 127.0.0.1 (a free port),
// checked against a random `state`; the code is then exchanged for the ID
// token at Google's token endpoint.
class GoogleSignInCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes defaultTimeout{10};
    static constexpr int tokenExchangeTimeoutMs = 60000;
    static constexpr qsizetype maxRequestBytes = 16384;

    // A null opener means the desktop's browser; a null session the shared one.
    explicit GoogleSignInCoordinator(UrlOpener *opener = nullptr, QNetworkAccessManager *session = nullptr,
                                     QObject *parent = nullptr);
    ~GoogleSignInCoordinator() override;

    // Google's ID token. Throws GoogleSignInError, or the transport error of
    // the token exchange.
    QCoro::Task<QString> obtainIdToken();
    void cancel();
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    static QUrl authorizationURL(const GoogleOAuthConfig &config, const QString &redirectURI,
                                 const QString &challenge, const QString &state);
    // "name=value&..." with every character but letters and digits encoded.
    static QByteArray formBody(const QList<QPair<QString, QString>> &fields);
    // The "id_token" of the token endpoint's reply; none when the reply is
    // not a JSON object or holds no such text.
    static std::optional<QString> idTokenOf(const QByteArray &tokenReply);

Q_SIGNALS:
    // An empty URL: the session ended without a redirect.
    void redirectReceived(const QUrl &redirect);

private:
    void acceptConnection();
    // `buffer`: what the connection has sent so far.
    void readRequest(QTcpSocket *socket, QByteArray &buffer);
    QCoro::Task<QString> exchange(QString code, QString verifier, QString redirectURI, QString clientId);

    UrlOpener *m_opener;
    QNetworkAccessManager *m_session;
    QTcpServer m_server;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    bool m_waiting = false;
};
