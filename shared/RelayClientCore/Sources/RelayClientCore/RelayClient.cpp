/*
 * Turns a path, method and body into an authorized HTTP request, sends it, and turns the outcome
 * into a RelayResponse or an exception. authed() builds the URL and headers, performRequest() or
 * sendOnce() sends through sendOn(), and assertOK() rejects anything but a 2xx reply; call()
 * chains the three. performOn() adds at most one re-enrolment and one resend on top of sendOnce().
 * Copies of a client share one State, so a coroutine can hold its own copy and outlive the
 * caller's object. Unless the caller gives a session, requests use the one sharedSession() keeps
 * for the calling thread.
 */
#include "RelayClient.h"

#include "EnrollmentPendingBackoff.h"
#include "FileRelayUserTokenStore.h"
#include "KeychainRelayDeviceIDStore.h"
#include "OneShotBody.h"
#include "RelayTransportError.h"

#include <Platform/HostnamedMachineName.h>
#include <Platform/SignalWait.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QStringConverter>
#include <QThread>

#include <atomic>

// Shared by the copies of a client. The constructor fills it; afterwards only the truncation flag
// is reassigned, and it is atomic because copies may be used on different threads.
struct RelayClient::State {
    QUrl baseURL;
    Credential credential;
    QPointer<QNetworkAccessManager> session;
    // Tells "no session was given" from "the given one has been destroyed". In the second case
    // session() returns null and sendOn() throws, rather than moving quietly to the shared
    // session.
    bool hasOwnSession = false;
    std::shared_ptr<RelayUserTokenStore> tokenStore;
    std::shared_ptr<RelayDeviceIDStore> deviceIDStore;
    std::shared_ptr<MachineName> machineName;
    std::atomic<bool> lastTasksFeedTruncated{false};
};

namespace {

// '%' is left out on purpose, as encodePathCharacters() decides about it by what follows. Bytes of
// multi-byte UTF-8 characters match no range, so they get encoded.
bool isPathByteAllowed(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("-._~!$&'()*+,;=:@/").contains(c);
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-encodes what a URL path does not allow; "%XX" already there stays.
QByteArray encodePathCharacters(const QByteArray &path)
{
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path.at(i);
        // A '%' counts as an escape only with two hex digits after it: "%2F" stays, while "100%"
        // becomes "100%25" and "%zz" becomes "%25zz". The digits themselves pass through on the
        // next rounds as allowed bytes.
        if (c == '%' && i + 2 < path.size() && isHex(path.at(i + 1)) && isHex(path.at(i + 2))) {
            out += c;
        } else if (c != '%' && isPathByteAllowed(c)) {
            out += c;
        } else {
            out += '%';
            // The cast keeps bytes above 0x7F from turning negative, and the padding keeps two
            // digits: a space gives "%20", byte 0x0A gives "%0A".
            out += QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
        }
    }
    return out;
}

// A missing key and a value of another type both give nullopt, so callers can fall back without
// handling type errors.
std::optional<QString> stringMember(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// True only for a 403 whose "error" is device_not_approved, sent by a keychain client. A missing
// "status" counts as a reason to enrol; "pending" and "denied" do not, since the relay has already
// given its answer on this device.
bool needsReenrolment(const RelayClient &client, const RelayResponse &response)
{
    if (!response.isHttp || response.status != 403)
        return false;
    // With exceptions turned off, a body that is not JSON gives a discarded value, which fails the
    // is_object() test below.
    const auto json = nlohmann::json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (!json.is_object())
        return false;
    if (stringMember(json, "error") != QStringLiteral("device_not_approved"))
        return false;
    if (client.credential().isToken())
        return false;
    const auto status = stringMember(json, "status");
    return status != QStringLiteral("pending") && status != QStringLiteral("denied");
}

// Sends one request and collects its reply. The parameters are taken by value so that they live in
// the coroutine frame across the wait.
QCoro::Task<RelayResponse> sendOn(QPointer<QNetworkAccessManager> session, RelayRequest request,
                                  RelayClient::UploadProgress onUploadProgress = {})
{
    if (!session)
        throw RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("network session is gone"));
    QPointer<QNetworkReply> reply =
        OneShotBody::send(session, request.request, request.method, request.body.value_or(QByteArray()));
    ReplyBodyCap::watch(reply.data(), request.maxReplyBytes);
    // The body is taken as it arrives: a large one is never copied out whole
    // (and its memory first touched) in one go at the end.
    auto body = std::make_shared<QByteArray>();
    // Reserves the announced length once, so the body does not have to grow step by step. A length
    // above the cap is ignored, so a header alone cannot cause a huge allocation; a missing header
    // reads as 0. The lambda shares ownership of the body, so it stays valid even if the coroutine
    // frame goes first.
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, reply.data(),
                     [received = reply.data(), body, cap = request.maxReplyBytes] {
                         const qint64 length = received->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                         if (length > 0 && length <= cap)
                             body->reserve(length);
                     });
    QObject::connect(reply.data(), &QIODevice::readyRead, reply.data(), [received = reply.data(), body] {
        // Straight into the body: no copy in between.
        const qint64 available = received->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype at = body->size();
        body->resize(at + available);
        // Shrinks to what was really read; a failed read returns -1 and counts as 0. With 100
        // bytes held, 40 available and 30 read, the size goes to 140 and then to 130.
        body->resize(at + std::max<qint64>(0, received->read(body->data() + at, available)));
    });
    if (onUploadProgress)
        QObject::connect(reply.data(), &QNetworkReply::uploadProgress, reply.data(), std::move(onUploadProgress));
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await SignalWait(reply.data(), &QNetworkReply::finished);
    // The reply can be destroyed during the wait, for example together with its session; the
    // QPointer is then null and must not be used below.
    if (!reply)
        throw RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("request was cancelled"));
    // Releases the reply on each way out from here, the throws included. deleteLater() is used
    // because this code may be running inside the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(reply.data(),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // Comes before the status is looked at, so a reply over the limit throws whatever its status
    // was.
    if (ReplyBodyCap::passed(reply.data()))
        throw RelayDecodingError(ReplyBodyCap::tooLargeText(request.maxReplyBytes));
    RelayResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The HTTP status decides before reply->error() does. Qt also reports a 403 or 404 as an
    // error, but such replies must be returned with their body, because needsReenrolment() and
    // assertOK() read it.
    if (!status.isValid()) {
        // The network layer wanted to send the request again after its
        // connection closed; the one-shot body refused. That closed connection
        // is the failure.
        if (reply->error() == QNetworkReply::ContentReSendError)
            throw RelayTransportError(QNetworkReply::RemoteHostClosedError,
                                      QStringLiteral("Connection closed before the reply"));
        if (reply->error() != QNetworkReply::NoError)
            throw RelayTransportError(reply->error(), reply->errorString());
        // No status and no error means a reply that did not come over HTTP. isHttp stays false,
        // which assertOK() turns into a RelayError with status -1.
        body->append(reply->readAll());
        response.body = std::move(*body);
        co_return response;
    }
    response.isHttp = true;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    // Picks up bytes still buffered in the reply that the readyRead handler has not taken.
    body->append(reply->readAll());
    response.body = std::move(*body);
    co_return response;
}

// The client is a copy that keeps the shared state alive across the waits. The request is copied
// into the first send, so it is still whole for a second one.
QCoro::Task<RelayResponse> performOn(RelayClient client, RelayRequest request, bool retried)
{
    // Arguments are named locals: no temporary lives across a suspension.
    QCoro::Task<RelayResponse> sending = client.sendOnce(request);
    RelayResponse response = co_await sending;
    if (retried || !needsReenrolment(client, response))
        co_return response;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Passes false so that a recent pending answer is not reused. If enrolling throws, that error
    // reaches the caller in place of the 403 reply.
    QCoro::Task<RelayDeviceApproval> enrolling = client.enrollCurrentDevice(false, now);
    co_await enrolling;
    RelayRequest again = request;
    // The copied request still carries the old Authorization header, so the token now in the store
    // has to replace it. If the store is empty or its token is unusable, the old header stays.
    if (const auto token = client.tokenStore()->read()) {
        if (const auto value = RelayClient::authorizationValue(*token))
            again.request.setRawHeader("Authorization", *value);
    }
    // Passing true makes the nested call return its reply as it is, even another 403, so the
    // recursion stops after the second send.
    QCoro::Task<RelayResponse> resending = performOn(client, std::move(again), true);
    co_return co_await resending;
}

} // namespace

RelayClient::RelayClient(QUrl baseURL, Credential credential, QNetworkAccessManager *session,
                         std::shared_ptr<RelayUserTokenStore> tokenStore,
                         std::shared_ptr<RelayDeviceIDStore> deviceIDStore, std::shared_ptr<MachineName> machineName)
    : d(std::make_shared<State>())
{
    d->baseURL = std::move(baseURL);
    d->credential = std::move(credential);
    d->session = session;
    d->hasOwnSession = session != nullptr;
    d->tokenStore = tokenStore ? std::move(tokenStore) : std::make_shared<FileRelayUserTokenStore>();
    d->deviceIDStore = deviceIDStore ? std::move(deviceIDStore) : std::make_shared<KeychainRelayDeviceIDStore>();
    d->machineName = machineName ? std::move(machineName) : std::make_shared<HostnamedMachineName>();
}

const QUrl &RelayClient::baseURL() const { return d->baseURL; }
const RelayClient::Credential &RelayClient::credential() const { return d->credential; }
const std::shared_ptr<RelayUserTokenStore> &RelayClient::tokenStore() const { return d->tokenStore; }
const std::shared_ptr<RelayDeviceIDStore> &RelayClient::deviceIDStore() const { return d->deviceIDStore; }
const std::shared_ptr<MachineName> &RelayClient::machineName() const { return d->machineName; }

QNetworkAccessManager *RelayClient::session() const
{
    if (d->hasOwnSession)
        return d->session.data();
    return sharedSession();
}

// The store is read on each call, so a login or logout through any copy takes effect with the next
// request built.
std::optional<QString> RelayClient::bearer() const
{
    if (d->credential.isToken())
        return d->credential.token;
    return d->tokenStore->read();
}

bool RelayClient::isAuthenticated() const
{
    return d->credential.isToken() || d->tokenStore->read().has_value();
}

bool RelayClient::lastTasksFeedTruncated() const { return d->lastTasksFeedTruncated.load(); }
void RelayClient::setLastTasksFeedTruncated(bool truncated) const { d->lastTasksFeedTruncated.store(truncated); }

namespace {

// The sessions kept on the app's thread. Each runs its HTTP work on a thread
// of its own, which may still be delivering events (a connection closing, a
// cache timer) as the app ends. Deleted as a child of the app, a session would
// go after the app has stopped dispatching, and such an event would crash the
// process on its way out; so they go first, while the app still stands.
QPointer<QNetworkAccessManager> g_appThreadSession;
QPointer<QNetworkAccessManager> g_terminalSession;

void endAppSessions()
{
    delete g_appThreadSession.data();
    delete g_terminalSession.data();
}

void keepUntilAppEnds(QPointer<QNetworkAccessManager> &slot, QNetworkAccessManager *session, QCoreApplication &app)
{
    session->setParent(&app);
    // Tested before the slot is filled, so the first session registers the clean-up and the second
    // finds it registered. endAppSessions() serves both, as deleting a null pointer does nothing.
    if (!g_appThreadSession && !g_terminalSession)
        qAddPostRoutine(endAppSessions);
    slot = session;
}

} // namespace

// A QNetworkAccessManager may only be used from the thread it lives in, so each thread gets its
// own. The app thread's session is kept until the app ends.
QNetworkAccessManager *RelayClient::sharedSession()
{
    QThread *thread = QThread::currentThread();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && thread == app->thread()) {
        if (!g_appThreadSession)
            keepUntilAppEnds(g_appThreadSession, new QNetworkAccessManager, *app);
        return g_appThreadSession.data();
    }
    static thread_local QPointer<QNetworkAccessManager> perThread;
    if (!perThread) {
        auto *nam = new QNetworkAccessManager;
        // Ties the session to the end of its thread, since nothing else owns it.
        QObject::connect(thread, &QThread::finished, nam, &QObject::deleteLater);
        perThread = nam;
    }
    return perThread.data();
}

QNetworkAccessManager *RelayClient::terminalSession()
{
    QCoreApplication *app = QCoreApplication::instance();
    static QPointer<QNetworkAccessManager> appless;
    // Without an app there is no object to own the session and no thread to move it to, so it goes
    // into a separate slot.
    QPointer<QNetworkAccessManager> &slot = app ? g_terminalSession : appless;
    if (!slot) {
        auto *nam = new QNetworkAccessManager;
        nam->setCookieJar(new QNetworkCookieJar(nam));
        if (app) {
            // QObject requires parent and child to live in the same thread, so the move must come
            // before keepUntilAppEnds() makes the app the parent.
            nam->moveToThread(app->thread());
            keepUntilAppEnds(slot, nam, *app);
        } else {
            slot = nam;
        }
    }
    return slot.data();
}

// Only the part before the first '?' is percent-encoded; the rest is taken as a ready query. A
// base path "/relay/" with "/api/x y?n=1" gives the path "/relay/api/x%20y" and the query "n=1".
RelayRequest RelayClient::authed(const QString &path, const QByteArray &method,
                                 const std::optional<QByteArray> &body) const
{
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    const QString pathPart = question < 0 ? path : path.left(question);

    QUrl url = d->baseURL;
    url.setQuery(QString());
    url.setFragment(QString());
    QString basePath = url.path(QUrl::FullyEncoded);
    // The added path starts with '/', so trailing slashes of the base would otherwise be doubled.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QByteArray encoded = encodePathCharacters(pathPart.toUtf8());
    if (!encoded.startsWith('/'))
        encoded.prepend('/');
    // Both parts are already encoded. Tolerant mode keeps their escapes, whereas the default
    // decoded mode would turn "%20" into "%2520".
    url.setPath(basePath + QString::fromLatin1(encoded), QUrl::TolerantMode);
    if (question >= 0) {
        QUrl withQuery = url;
        withQuery.setQuery(path.mid(question + 1), QUrl::TolerantMode);
        if (withQuery.isValid())
            url = withQuery;
    }

    RelayRequest request;
    request.request.setUrl(url);
    request.request.setTransferTimeout(requestTimeoutMs);
    // Never carry the bearer token to another origin.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.method = method;
    if (body) {
        request.body = *body;
        request.request.setRawHeader("Content-Type", "application/json");
    }
    if (const auto token = bearer()) {
        // A token that authorizationValue() refuses leaves the header out; the request is still
        // built and goes out without it.
        if (const auto value = authorizationValue(*token))
            request.request.setRawHeader("Authorization", *value);
    }
    return request;
}

// Trimming comes first, so a line break at the end of a stored token is harmless: "abc\n" gives
// "Bearer abc", while "ab\nc" gives nullopt.
std::optional<QByteArray> RelayClient::authorizationValue(const QString &token)
{
    const QByteArray bytes = token.trimmed().toUtf8();
    for (const char c : bytes) {
        if (uchar(c) < 0x20 || c == 0x7f)
            return std::nullopt;
    }
    return QByteArrayLiteral("Bearer ") + bytes;
}

QCoro::Task<RelayResponse> RelayClient::performRequest(RelayRequest request, bool retried) const
{
    return performOn(*this, std::move(request), retried);
}

QCoro::Task<RelayResponse> RelayClient::sendOnce(RelayRequest request) const
{
    return sendOn(QPointer<QNetworkAccessManager>(session()), std::move(request));
}

QCoro::Task<RelayResponse> RelayClient::sendOnce(RelayRequest request, UploadProgress onUploadProgress) const
{
    return sendOn(QPointer<QNetworkAccessManager>(session()), std::move(request), std::move(onUploadProgress));
}

void RelayClient::assertOK(const RelayResponse &response)
{
    if (!response.isHttp)
        throw RelayError(-1, QStringLiteral("no HTTP response"));
    if (response.status >= 200 && response.status <= 299)
        return;
    // From here on the call throws. Parsing without exceptions lets a body that is not JSON fall
    // through to the plain text message at the end.
    const auto json = nlohmann::json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (json.is_object()) {
        if (stringMember(json, "error") == QStringLiteral("daemon_capability_required")) {
            const QString machine = stringMember(json, "machineName").value_or(QStringLiteral("this computer"));
            const QString current = stringMember(json, "currentVersion").value_or(QStringLiteral("unknown"));
            const QString required = stringMember(json, "requiredVersion").value_or(QStringLiteral("1.1.227"));
            // The three values go into one arg() call, which replaces them in a single pass; a
            // machine name containing "%2" is therefore not expanded again.
            throw RelayError(response.status, QStringLiteral("Update Vorlix on %1 to use this action (current %2, "
                                                             "required %3).")
                                                  .arg(machine, current, required));
        }
        // Picks the first of "message", "error" and the raw body text. "reason" is passed on
        // separately, absent when the reply has none.
        QString message;
        if (const auto m = stringMember(json, "message"))
            message = *m;
        else if (const auto e = stringMember(json, "error"))
            message = *e;
        else
            message = bodyMessage(response.body, response.status);
        throw RelayError(response.status, message, stringMember(json, "reason"));
    }
    throw RelayError(response.status, bodyMessage(response.body, response.status));
}

QCoro::Task<QByteArray> RelayClient::call(const QByteArray &method, const QString &path,
                                          std::optional<QByteArray> body, bool reenrol) const
{
    // The copy keeps the state alive while the call is suspended. The method and path are
    // references, so they are used only before the first wait.
    const RelayClient self = *this;
    RelayRequest request = self.authed(path, method, body);
    // The conditional only chooses which task to start; the wait stays in a statement of its own.
    QCoro::Task<RelayResponse> sending = reenrol ? self.performRequest(std::move(request))
                                                 : self.sendOnce(std::move(request));
    const RelayResponse response = co_await sending;
    assertOK(response);
    co_return response.body;
}

void RelayClient::logout() const
{
    EnrollmentPendingBackoff::shared().reset();
    d->tokenStore->clear();
}

std::optional<QString> RelayClient::stableDeviceID() { return KeychainRelayDeviceIDStore().deviceID(); }
