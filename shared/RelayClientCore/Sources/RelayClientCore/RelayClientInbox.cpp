// Inbox threads and messages, decisions, replies, notifications, file
// downloads and the live change stream.
#include "RelayClient.h"

#include "InboxReplyResponse.h"
#include "NotificationsEnvelope.h"
#include "RelayPath.h"

#include <nlohmann/json.hpp>

#include <QLocale>
#include <QNetworkRequest>

#include <cmath>

namespace {

// Base path of one thread, extended below with "/messages", "/reply" or "/read". The slug is
// encoded as a single segment, so a slash in it cannot change the endpoint.
QString threadPath(const QString &slug)
{
    return QStringLiteral("/api/inbox/threads/") + RelayPath::segment(slug);
}

// A double as its shortest round-trip text, whole numbers with ".0" (12345 -> "12345.0").
QString doubleText(double value)
{
    // Below 1e16 a whole number is written out in full; larger ones, fractions and non-finite
    // values take the shortest form, so 0.5 gives "0.5".
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e16)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Rounded to the nearest whole number, an exact half to the even one ("%.0f").
QString wholeNumberText(double value)
{
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives "2" and 3.5
    // gives "4".
    return QString::number(std::nearbyint(value), 'f', 0);
}

// Builds the GET shared by the thread list, the message list and the change stream, so all three
// announce the same capabilities.
RelayRequest inboxRead(const RelayClient &client, const QString &path)
{
    RelayRequest request = client.authed(path, "GET");
    for (const auto &[name, value] : RelayClient::inboxCapabilityHeaders())
        request.request.setRawHeader(name, value);
    return request;
}

}  // namespace

// Sent as the "device" of a decision in answerInboxDecision.
const QString RelayClientInbox::decisionDeviceName = QStringLiteral("Mac");

const QList<QPair<QByteArray, QByteArray>> &RelayClientInbox::inboxCapabilityHeaders()
{
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid.
    static const QList<QPair<QByteArray, QByteArray>> headers{{"X-Vorlix-Inbox-Caps", "answer-marker"}};
    return headers;
}

QCoro::Task<QList<InboxThread>> RelayClientInbox::fetchInboxThreads(const std::optional<QString> &scope) const
{
    const RelayClient self = client();
    QString path = QStringLiteral("/api/inbox/threads");
    // Without a scope the parameter is left out altogether, which is not the same as sending an
    // empty one.
    if (scope)
        path += QStringLiteral("?scope=") + RelayPath::queryValue(*scope);
    // The request carries extra headers, so it goes through performRequest, and the status has to
    // be checked here before the body is decoded.
    const RelayResponse response = co_await self.performRequest(inboxRead(self, path));
    RelayClient::assertOK(response);
    auto reading = RelayClient::readAside(response.body, [](const QByteArray &bytes) {
        return RelayClient::decodeList<InboxThread>(bytes, readInboxThread);
    });
    co_return co_await reading;
}

// Fetches one page of messages; limit is sent as given, and before is added only when set.
QCoro::Task<QList<InboxMessage>> RelayClientInbox::fetchInboxMessages(const QString &slug, std::optional<double> before,
                                                                      int64_t limit) const
{
    const RelayClient self = client();
    QString path = threadPath(slug) + QStringLiteral("/messages?limit=") + QString::number(limit);
    // The number keeps its decimal form, so 12345 is sent as "12345.0", unlike the whole-number id
    // in answerInboxDecision's path.
    if (before)
        path += QStringLiteral("&before=") + RelayPath::queryValue(doubleText(*before));
    const RelayResponse response = co_await self.performRequest(inboxRead(self, path));
    RelayClient::assertOK(response);
    auto reading = RelayClient::readAside(response.body, [](const QByteArray &bytes) {
        return RelayClient::decodeList<InboxMessage>(bytes, readInboxMessage);
    });
    co_return co_await reading;
}

// Posts the chosen key for one message and returns the message from the relay's reply. The id is a
// double but goes into the path as a whole number: 12345.0 becomes "/messages/12345/decision".
QCoro::Task<InboxMessage> RelayClientInbox::answerInboxDecision(const QString &slug, double messageId,
                                                                const QString &key) const
{
    const RelayClient self = client();
    const QString path = threadPath(slug) + QStringLiteral("/messages/")
                         + RelayPath::segment(wholeNumberText(messageId)) + QStringLiteral("/decision");
    const QByteArray body
        = RelayClient::jsonBody({{"k", key.toStdString()}, {"device", decisionDeviceName.toStdString()}});
    RelayRequest request = self.authed(path, "POST", body);
    // In milliseconds: Qt aborts the transfer when no bytes move for 30 seconds.
    request.request.setTransferTimeout(30000);
    const RelayResponse response = co_await self.performRequest(std::move(request));
    RelayClient::assertOK(response);
    // Same reply shape as in replyToInboxThread; only the message is passed on.
    co_return RelayClient::decode<InboxReplyResponse>(response.body, readInboxReplyResponse).message;
}

QCoro::Task<InboxMessage> RelayClientInbox::replyToInboxThread(const QString &slug, const QString &text) const
{
    const RelayClient self = client();
    const QString path = threadPath(slug) + QStringLiteral("/reply");
    const QByteArray request = RelayClient::jsonBody({{"text", text.toStdString()}});
    const QByteArray body = co_await self.call("POST", path, request);
    co_return RelayClient::decode<InboxReplyResponse>(body, readInboxReplyResponse).message;
}

QCoro::Task<void> RelayClientInbox::markInboxRead(const QString &slug, std::optional<double> upToId) const
{
    const RelayClient self = client();
    const QString path = threadPath(slug) + QStringLiteral("/read");
    // Starts as an object, because a default json value is null and would be sent as "null"
    // instead of "{}" when upToId is absent.
    nlohmann::json body = nlohmann::json::object();
    if (upToId)
        body["upToId"] = *upToId;
    co_await self.call("POST", path, RelayClient::jsonBody(body));
}

QCoro::Task<void> RelayClientInbox::deleteInboxThread(const QString &slug) const
{
    const RelayClient self = client();
    // Uses performRequest to see the status itself, as a 404 has to be picked out before assertOK
    // judges the response.
    RelayRequest request = self.authed(threadPath(slug), "DELETE");
    const RelayResponse response = co_await self.performRequest(std::move(request));
    if (response.isHttp && response.status == 404)
        co_return;  // already gone
    RelayClient::assertOK(response);
}

QCoro::Task<QList<PlatformNotification>> RelayClientInbox::fetchNotifications() const
{
    const RelayClient self = client();
    const QByteArray body = co_await self.call("GET", QStringLiteral("/api/notifications"));
    auto reading = RelayClient::readAside(body, [](const QByteArray &bytes) {
        // The envelope is read on the aside path too, and only its notification list is kept.
        return RelayClient::decode<NotificationsEnvelope>(bytes, readNotificationsEnvelope).notifications;
    });
    co_return co_await reading;
}

QCoro::Task<void> RelayClientInbox::markNotificationRead(const QString &id) const
{
    const RelayClient self = client();
    const QByteArray body = RelayClient::jsonBody({{"id", id.toStdString()}});
    co_await self.call("POST", QStringLiteral("/api/notifications/read"), body);
}

// Same endpoint as markNotificationRead; the body's "all" flag takes the place of an id.
QCoro::Task<void> RelayClientInbox::markAllNotificationsRead() const
{
    const RelayClient self = client();
    const QByteArray body = RelayClient::jsonBody({{"all", true}});
    co_await self.call("POST", QStringLiteral("/api/notifications/read"), body);
}

QCoro::Task<RelayFileDownload> RelayClientInbox::downloadFile(const QString &token) const
{
    const RelayClient self = client();
    RelayRequest request = self.authed(QStringLiteral("/api/files/") + RelayPath::segment(token), "GET");
    // Downloads have their own size cap, which must be set before the request is handed over.
    request.maxReplyBytes = ReplyBodyCap::download;
    const RelayResponse response = co_await self.performRequest(std::move(request));
    RelayClient::assertOK(response);
    RelayFileDownload download;
    // The whole file is held in memory, so the cap above also bounds what a download can take up.
    download.data = response.body;
    const auto type = response.header("Content-Type");
    // Without a Content-Type header the file counts as plain binary data.
    download.mimeType = type ? QString::fromUtf8(*type) : QStringLiteral("application/octet-stream");
    const auto disposition = response.header("Content-Disposition");
    // A missing header is passed on as an empty string, so the choice of name is left to
    // filenameFromDisposition in every case.
    download.filename = RelayFileDownload::filenameFromDisposition(disposition ? QString::fromUtf8(*disposition)
                                                                               : QString());
    co_return download;
}

// Not a coroutine: the stream object is returned straight away and the caller owns it. It gets the
// session and the prepared request directly instead of going through performRequest.
std::unique_ptr<InboxChangeStream> RelayClientInbox::inboxChangeStream() const
{
    RelayRequest request = inboxRead(client(), QStringLiteral("/api/inbox/stream"));
    // Zero turns off Qt's transfer time-out, which would otherwise cut a stream that is quiet for
    // a while.
    request.request.setTransferTimeout(0);  // open for as long as the relay keeps it
    return std::make_unique<InboxChangeStream>(client().session(), request.request);
}
