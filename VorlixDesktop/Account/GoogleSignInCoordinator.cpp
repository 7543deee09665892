/*
 * Runs a browser sign-in as one coroutine, obtainIdToken(), fed by a small local HTTP server. The
 * coroutine starts the listener, opens Google's page and suspends until redirectReceived;
 * acceptConnection() and readRequest() parse what the browser sends and emit that signal, and
 * cancel() emits it with an empty URL. m_waiting is true only while a sign-in waits, so requests
 * at other times wake nothing. The returned code then goes to exchange(), which posts it with the
 * PKCE verifier and extracts the ID token.
 */
#include "GoogleSignInCoordinator.h"

#include "AccountBuildSettings.h"
#include "DesktopUrlOpener.h"
#include "GoogleSignInError.h"
#include "WebSignInCallback.h"
#include "WebSignInRandom.h"

#include <Platform/SignalWait.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayTransportError.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <QUrlQuery>

#include <QCoroNetworkReply>

namespace {

const QByteArray donePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Vorlix</title></head>"
    "<body><p>Sign-in finished. You can close this window and return to Vorlix.</p></body></html>";

} // namespace

GoogleSignInCoordinator::GoogleSignInCoordinator(UrlOpener *opener, QNetworkAccessManager *session, QObject *parent)
    : QObject(parent), m_opener(opener ? opener : &DesktopUrlOpener::shared()), m_session(session)
{
    connect(&m_server, &QTcpServer::newConnection, this, &GoogleSignInCoordinator::acceptConnection);
}

GoogleSignInCoordinator::~GoogleSignInCoordinator() = default;

QUrl GoogleSignInCoordinator::authorizationURL(const GoogleOAuthConfig &config, const QString &redirectURI,
                                               const QString &challenge, const QString &state)
{
    QUrl url(AccountBuildSettings::googleAuthBase() + QStringLiteral("/o/oauth2/v2/auth"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), config.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectURI);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
    query.addQueryItem(QStringLiteral("code_challenge"), challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    return url;
}

QByteArray GoogleSignInCoordinator::formBody(const QList<QPair<QString, QString>> &fields)
{
    QList<QByteArray> parts;
    // Names are written as they are, so they must need no encoding. In values even "-._~" are
    // encoded: "a-b c" becomes "a%2Db%20c".
    for (const auto &[name, value] : fields)
        parts << name.toUtf8() + '=' + value.toUtf8().toPercentEncoding(QByteArray(), "-._~");
    return parts.join('&');
}

void GoogleSignInCoordinator::cancel()
{
    // The empty URL resumes obtainIdToken(), which reports it as Cancelled. Without a running wait
    // the call does nothing.
    if (m_waiting)
        Q_EMIT redirectReceived(QUrl());
}

void GoogleSignInCoordinator::acceptConnection()
{
    // One newConnection signal may stand for several pending sockets, so the queue is drained
    // until it gives null.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QTcpSocket> guard(socket);
        // Limits a connection to ten seconds, so a client that never finishes its request does not
        // hold a socket. With the socket as context, the timer's call is dropped once the socket
        // is deleted.
        QTimer::singleShot(10000, socket, [guard] {
            if (guard)
                guard->abort();
        });
        // Each connection's request so far, owned by its handler.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, guard, buffer] {
            if (guard)
                readRequest(guard, *buffer);
        });
    }
}

void GoogleSignInCoordinator::readRequest(QTcpSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    // Tested before looking for the end of the headers, so even a complete request is dropped once
    // it passes the limit: 16384 bytes are accepted, 16385 are not.
    if (buffer.size() > maxRequestBytes) {
        socket->abort();
        return;
    }
    // A request may arrive in pieces. Until the blank line that ends the headers is there, the
    // buffer is kept and the next readyRead continues it.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // "GET /oauth2?code=x HTTP/1.1" splits into three parts, and the middle one gives the path
    // "/oauth2" and the query. Any other number of parts leaves an empty URL, which is answered
    // with 404.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QUrl target = requestLine.size() == 3 ? QUrl::fromEncoded(requestLine.at(1), QUrl::StrictMode) : QUrl();
    const bool isRedirect = requestLine.value(0) == "GET" && target.isValid() && target.path() == QLatin1String("/oauth2");
    // Browsers may also ask for other things, such as an icon. Those get a 404 and leave the wait
    // running.
    if (!isRedirect) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                  "Connection: close\r\nContent-Length: "
                  + QByteArray::number(donePage.size()) + "\r\n\r\n" + donePage);
    // The socket closes only after the pending bytes are written, so the page still reaches the
    // browser.
    socket->disconnectFromHost();
    if (m_waiting)
        Q_EMIT redirectReceived(target);
}

QCoro::Task<QString> GoogleSignInCoordinator::obtainIdToken()
{
    // A copy, not a reference: setCurrent() during the wait must not change the client id between
    // the authorization request and the exchange.
    const std::optional<GoogleOAuthConfig> config = GoogleOAuthConfig::current();
    if (!config)
        throw GoogleSignInError(GoogleSignInError::Kind::NotConfigured);
    // Only the challenge goes into the browser's address. The verifier stays here until exchange()
    // sends it, which proves that both requests come from the same sign-in.
    const QString verifier = WebSignInRandom::pkceVerifier();
    const QString challenge = WebSignInRandom::pkceChallenge(verifier);
    const QString state = WebSignInRandom::state();
    // listen() fails on a server that is already listening, so an earlier listener is closed
    // first. Port 0 lets the system choose a free port.
    m_server.close();
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw GoogleSignInError(GoogleSignInError::Kind::Cancelled);
    // The port is known only after listen(). The same string must go into the authorization
    // address and the token request, because the token endpoint compares the two.
    const QString redirectURI = QStringLiteral("http://127.0.0.1:%1/oauth2").arg(m_server.serverPort());
    // Set before the browser opens, so that a redirect or cancel() from then on is not ignored.
    m_waiting = true;
    QPointer<GoogleSignInCoordinator> self(this);
    if (!m_opener->open(authorizationURL(*config, redirectURI, challenge, state))) {
        m_waiting = false;
        m_server.close();
        throw GoogleSignInError(GoogleSignInError::Kind::Cancelled);
    }
    const auto redirect = co_await SignalWait(this, &GoogleSignInCoordinator::redirectReceived, m_timeout);
    // The coordinator may be destroyed while this is suspended, so no member may be touched before
    // this test.
    if (!self)
        throw GoogleSignInError(GoogleSignInError::Kind::Cancelled);
    m_waiting = false;
    m_server.close();
    // A wait that ends without a value and the empty URL from cancel() are both reported as
    // Cancelled.
    if (!redirect || redirect->isEmpty())
        throw GoogleSignInError(GoogleSignInError::Kind::Cancelled);
    const QUrlQuery query(*redirect);
    const auto returnedState = WebSignInCallback::queryValue(query, QStringLiteral("state"));
    // Checked before "error" and "code" are read, so a redirect that does not belong to this
    // attempt can neither cancel it nor supply a code.
    if (!returnedState || *returnedState != state)
        throw GoogleSignInError(GoogleSignInError::Kind::TokenExchangeFailed, QStringLiteral("state mismatch"));
    // The user declined on Google's page.
    if (WebSignInCallback::queryValue(query, QStringLiteral("error")))
        throw GoogleSignInError(GoogleSignInError::Kind::Cancelled);
    const auto code = WebSignInCallback::queryValue(query, QStringLiteral("code"));
    if (!code || code->isEmpty())
        throw GoogleSignInError(GoogleSignInError::Kind::TokenExchangeFailed,
                                QStringLiteral("no authorization code in callback"));
    co_return co_await exchange(*code, verifier, redirectURI, config->clientId);
}

// The strings are taken by value so that the coroutine keeps its own copies across the suspension.
QCoro::Task<QString> GoogleSignInCoordinator::exchange(QString code, QString verifier, QString redirectURI,
                                                       QString clientId)
{
    QNetworkRequest request(QUrl(AccountBuildSettings::googleTokenBase() + QStringLiteral("/token")));
    request.setTransferTimeout(tokenExchangeTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = formBody({{QStringLiteral("code"), code},
                                      {QStringLiteral("client_id"), clientId},
                                      {QStringLiteral("redirect_uri"), redirectURI},
                                      {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                      {QStringLiteral("code_verifier"), verifier}});
    QNetworkAccessManager *session = m_session ? m_session : RelayClient::sharedSession();
    QNetworkReply *reply = session->post(request, body);
    // The size limit is attached before the wait and queried after it, before the body is read.
    ReplyBodyCap::watch(reply, ReplyBodyCap::jsonReply);
    co_await reply;
    // Releases the reply on every way out below, including the throws. deleteLater is needed
    // because the coroutine may be resumed from the reply's own finished signal, where it must not
    // be deleted directly.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // Comes before the transport check, so an oversized reply is reported as too large even if it
    // has no status either.
    if (ReplyBodyCap::passed(reply))
        throw RelayDecodingError(ReplyBodyCap::tooLargeText(ReplyBodyCap::jsonReply));
    // No status means that no HTTP answer arrived, for example on a refused connection. A 400 does
    // have one and goes on to end as NoIdToken.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw RelayTransportError(reply->error(), reply->errorString());
    // The status is not examined: an error reply has no "id_token".
    const std::optional<QString> idToken = idTokenOf(reply->readAll());
    if (!idToken)
        throw GoogleSignInError(GoogleSignInError::Kind::NoIdToken);
    co_return *idToken;
}

std::optional<QString> GoogleSignInCoordinator::idTokenOf(const QByteArray &tokenReply)
{
    const auto object = JsonReader::parseObject(tokenReply);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object, JsonReader::Mode::Lenient);
    return reader.optionalString("id_token");
}
