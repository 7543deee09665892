/*
 * Talks to one remote daemon through the relay's HTTP API: it lists panes, captures their content
 * and sends text, keys, images and files. Calls that take a pane id first reduce it to the raw id,
 * and an id prefixed for another daemon is refused before any request goes out. Each call then
 * builds an authorised request with get or post, sends it once and passes the reply through
 * assertOK before decoding the body. Failures leave the awaited task as exceptions, so callers
 * must be ready to catch them.
 */
#include "RelayPaneSource.h"

#include "DroppedFileRouting.h"
#include "RelayPaneMultipart.h"
#include "TextRules.h"

#include <Platform/OutsideFileReader.h>

#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayPath.h>

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace {

// daemonPart is a view into the id that was split, so that string must outlive this value; raw is
// a string of its own.
struct NamespacedPaneId {
    QStringView daemonPart;
    QString raw;
};

// "d", one or more number characters, "/", the rest.
std::optional<NamespacedPaneId> splitNamespaced(const QString &id)
{
    if (!id.startsWith(QLatin1Char('d')))
        return std::nullopt;
    // Splitting at the first slash leaves later ones in the raw id: "d12/a/b" gives "12" and
    // "a/b".
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const QStringView digits = QStringView(id).mid(1, slash - 1);
    if (digits.isEmpty())
        return std::nullopt;
    int length = 1;
    for (qsizetype i = 0; i < digits.size(); i += length) {
        // Any Unicode number character passes here, also one such as "½" that prefixDaemonId
        // refuses. requestPaneId then throws for such an id instead of sending it on as a raw one.
        if (!QChar::isNumber(TextRules::codePointAt(digits, i, &length)))
            return std::nullopt;
    }
    return NamespacedPaneId{digits, id.mid(slash + 1)};
}

// The daemon id the prefix names, when it is written in decimal digits.
std::optional<int64_t> prefixDaemonId(QStringView digits)
{
    QString ascii;
    int length = 1;
    for (qsizetype i = 0; i < digits.size(); i += length) {
        const char32_t c = TextRules::codePointAt(digits, i, &length);
        if (QChar::category(c) != QChar::Number_DecimalDigit)
            return std::nullopt;
        // Digits of other scripts are rewritten as ASCII before parsing, so an Arabic-Indic three
        // counts as 3.
        ascii += QChar(u'0' + QChar::digitValue(c));
    }
    return TextRules::parseDecimal(ascii);
}

// A reply body read as a JSON object whose values are all strings; its "error".
std::optional<QString> errorText(const QByteArray &body)
{
    // The last argument turns parse exceptions off: a body that is not JSON gives a discarded
    // value, which fails the object test, and the caller falls back to its own wording.
    const nlohmann::json object = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    // A single value of another type discards the error text too: {"error":"x","code":5} gives
    // none.
    for (const auto &member : object.items()) {
        if (!member.value().is_string())
            return std::nullopt;
    }
    const auto it = object.find("error");
    if (it == object.end())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Turns a body that is not a JSON object, an absent value and a reader that has recorded a failure
// into the same badResponse error, so callers never see a value that was read only in part.
template <typename T>
T decodeOrBadResponse(const QByteArray &body, std::optional<T> (*read)(JsonReader &))
{
    const auto object = JsonReader::parseObject(body);
    if (!object)
        throw RelayPaneRemoteError::badResponse();
    JsonReader reader(*object);
    std::optional<T> value = read(reader);
    if (!value || !reader.ok())
        throw RelayPaneRemoteError::badResponse();
    return std::move(*value);
}

struct Snap {
    QString content;
    static std::optional<Snap> read(JsonReader &reader)
    {
        Snap snap{reader.requiredString("content")};
        return reader.ok() ? std::optional<Snap>(std::move(snap)) : std::nullopt;
    }
};

} // namespace

RelayPaneSource::RelayPaneSource(QUrl baseURL, ActiveRemoteTarget target, Bearer bearer, QNetworkAccessManager *session)
    : m_baseURL(std::move(baseURL)), m_target(std::move(target)), m_bearer(std::move(bearer)), m_session(session)
{
}

// With daemon 12, "%3" becomes "d12/%3", the form that splitNamespaced takes apart again.
QString RelayPaneSource::namespacedPaneId(const QString &rawId) const
{
    return QLatin1Char('d') + QString::number(m_target.daemonId) + QLatin1Char('/') + rawId;
}

// Drops the prefix without checking which daemon it names; requestPaneId is the one to use for ids
// that go into a request.
QString RelayPaneSource::rawPaneId(const QString &paneId)
{
    if (const auto parts = splitNamespaced(paneId))
        return parts->raw;
    return paneId;
}

// An id without a prefix passes through as it is. A prefix that names another daemon, or has no
// readable number, throws: tmux pane numbers repeat between machines, so with daemon 12 as target
// "d7/%3" must not end up at daemon 12's own pane %3.
QString RelayPaneSource::requestPaneId(const QString &paneId) const
{
    const auto parts = splitNamespaced(paneId);
    if (!parts)
        return paneId;
    if (prefixDaemonId(parts->daemonPart) != m_target.daemonId)
        throw RemoteError::badResponse();
    return parts->raw;
}

std::optional<int64_t> RelayPaneSource::parseResolvedDaemonId(const QByteArray &value)
{
    if (value.isEmpty())
        return std::nullopt;
    return TextRules::parseDecimal(QString::fromLatin1(value));
}

// Has to run before a body is decoded, since it is what separates error replies from data. The
// relay's own "error" text wins over the built-in wording, so a 404 without such text reads "HTTP
// 404".
void RelayPaneSource::assertOK(const RelayResponse &response)
{
    if (!response.isHttp)
        throw RemoteError::badResponse();
    const int status = response.status;
    if (status == 401)
        throw RemoteError::notAuthenticated();
    if (status == 502 || status == 503)
        throw RemoteError::daemonUnavailable(errorText(response.body).value_or(QStringLiteral("daemon unavailable")));
    if (status >= 200 && status <= 299)
        return;
    throw RemoteError::http(status, errorText(response.body).value_or(QStringLiteral("HTTP ") + QString::number(status)));
}

RelayClient RelayPaneSource::transport() const
{
    // A client of this base URL that sends exactly the bearer token, or none.
    const std::optional<QString> token = m_bearer ? m_bearer() : std::nullopt;
    // The bearer is asked again for each client, so a changed token counts from the next request
    // on. Without a token the keychain credential is backed by a fresh in-memory store, so no
    // token saved elsewhere is picked up.
    return RelayClient(m_baseURL,
                       token ? RelayClient::Credential::withToken(*token) : RelayClient::Credential::keychain(),
                       m_session, std::make_shared<InMemoryRelayUserTokenStore>(),
                       std::make_shared<InMemoryRelayDeviceIDStore>(QString()));
}

RelayRequest RelayPaneSource::get(const QString &path, QList<QPair<QString, QString>> query) const
{
    // Sorting by name makes the query independent of the order callers list the fields in:
    // captureContent names paneId first, yet daemonId leads in the URL.
    std::sort(query.begin(), query.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    RelayRequest request = transport().authed(path + QLatin1Char('?') + RelayPath::query(query), "GET");
    request.request.setTransferTimeout(requestTimeoutMs);
    return request;
}

RelayRequest RelayPaneSource::post(const QString &path, const QByteArray &body, const QByteArray &contentType,
                                   int timeoutMs) const
{
    RelayRequest request = transport().authed(path, "POST", body);
    request.request.setRawHeader("Content-Type", contentType);
    request.request.setTransferTimeout(timeoutMs);
    return request;
}

QCoro::Task<RemoteRoster> RelayPaneSource::listPanes() const
{
    const RelayClient client = transport();
    const RelayRequest request = get(QStringLiteral("/api/panes"),
                                     {{QStringLiteral("daemonId"), QString::number(m_target.daemonId)}});
    // The client, the request and the task all live in this coroutine's frame, so they last until
    // the reply has arrived.
    QCoro::Task<RelayResponse> sending = client.sendOnce(request);
    const RelayResponse response = co_await sending;
    assertOK(response);
    QString error;
    const auto value = JsonReader::parse(response.body, &error);
    // Decoding failures here throw RelayDecodingError with the reader's message, unlike the other
    // calls, which report badResponse.
    if (!value)
        throw RelayDecodingError(error);
    auto panes = JsonReader::readArray<PaneEntry>(*value, &PaneEntry::read, &error);
    if (!panes)
        throw RelayDecodingError(error);
    RemoteRoster roster;
    roster.panes = std::move(*panes);
    if (const auto header = response.header("X-Resolved-Daemon-Id"))
        roster.resolvedDaemonId = parseResolvedDaemonId(*header);
    co_return roster;
}

QCoro::Task<QString> RelayPaneSource::captureContent(QString paneId)
{
    const RelayClient client = transport();
    const RelayRequest request = get(QStringLiteral("/api/pane/snapshot"),
                                     {{QStringLiteral("paneId"), requestPaneId(paneId)},
                                      {QStringLiteral("daemonId"), QString::number(m_target.daemonId)}});
    QCoro::Task<RelayResponse> sending = client.sendOnce(request);
    const RelayResponse response = co_await sending;
    assertOK(response);
    co_return decodeOrBadResponse<Snap>(response.body, &Snap::read).content;
}

// The arguments are taken by value because the coroutine may outlive the caller's own strings once
// it suspends.
QCoro::Task<void> RelayPaneSource::sendText(QString paneId, QString text, std::optional<QUuid> clientRequestId) const
{
    nlohmann::json body{{"paneId", requestPaneId(paneId).toStdString()},
                        {"text", text.toStdString()},
                        {"daemonId", m_target.daemonId}};
    // Written in the same upper-case form without braces that PendingComposerMessage stores, so a
    // message sent again carries an identical id. Without an id the key is left out rather than
    // sent as null.
    if (clientRequestId)
        body["clientRequestId"] = clientRequestId->toString(QUuid::WithoutBraces).toUpper().toStdString();
    const RelayClient client = transport();
    const RelayRequest request = post(QStringLiteral("/api/send"), RelayClient::jsonBody(body), "application/json",
                                      requestTimeoutMs);
    QCoro::Task<RelayResponse> sending = client.sendOnce(request);
    const RelayResponse response = co_await sending;
    assertOK(response);
}

QCoro::Task<void> RelayPaneSource::sendKey(QString paneId, QString key) const
{
    // The relay takes a list of keys, so the single key travels as an array of one.
    const nlohmann::json body{{"paneId", requestPaneId(paneId).toStdString()},
                              {"keys", nlohmann::json::array({key.toStdString()})},
                              {"daemonId", m_target.daemonId}};
    const RelayClient client = transport();
    const RelayRequest request = post(QStringLiteral("/api/send-key"), RelayClient::jsonBody(body), "application/json",
                                      requestTimeoutMs);
    QCoro::Task<RelayResponse> sending = client.sendOnce(request);
    const RelayResponse response = co_await sending;
    assertOK(response);
}

QCoro::Task<ImageSendResult> RelayPaneSource::sendImage(QString paneId, QList<ImageAttachment> images, QString text,
                                                        CancellationToken)
{
    const QByteArray boundary = RelayPaneMultipart::newBoundary("Vorlix-Image-");
    // The pane id is checked and the images are decoded while the body is built, so a foreign id
    // or a bad image throws before anything is sent.
    const auto body =
        RelayPaneMultipart::imageBody(boundary, requestPaneId(paneId), m_target.daemonId, text, images);
    if (!body)
        throw RemoteError::badResponse();
    const RelayClient client = transport();
    // The header must name the very boundary the body was built with, or the receiver cannot find
    // the parts.
    const RelayRequest request = post(QStringLiteral("/api/upload-image"), *body,
                                      "multipart/form-data; boundary=" + boundary, requestTimeoutMs);
    QCoro::Task<RelayResponse> sending = client.sendOnce(request);
    const RelayResponse response = co_await sending;
    assertOK(response);
    co_return decodeOrBadResponse<ImageSendResult>(response.body, &ImageSendResult::read);
}

QCoro::Task<FileSendResult> RelayPaneSource::sendFile(QString paneId, QUrl fileURL, QString text,
                                                      Progress onProgress) const
{
    if (!fileURL.isLocalFile())
        throw RemoteError::badResponse();
    // Called only for its exception, so that a pane of another daemon is refused before the file
    // is read. The full id is passed on below because sendFileData does its own reduction.
    requestPaneId(paneId);
    const OutsideFileReader::Result read =
        co_await OutsideFileReader::read(fileURL.toLocalFile(), DroppedFileRouting::uploadLimitBytes);
    // Read failures throw std::runtime_error, so a handler that catches only RelayPaneRemoteError
    // misses them.
    switch (read.kind) {
    case OutsideFileReader::Result::Kind::Read:
        break;
    case OutsideFileReader::Result::Kind::Missing:
        throw std::runtime_error("cannot read the file: it is gone");
    case OutsideFileReader::Result::Kind::NotRegularFile:
        throw std::runtime_error("cannot read the file: not a regular file");
    case OutsideFileReader::Result::Kind::TooLarge:
        throw std::runtime_error("cannot read the file: larger than the upload limit");
    case OutsideFileReader::Result::Kind::Failed:
    case OutsideFileReader::Result::Kind::TimedOut:
        throw std::runtime_error(("cannot read the file: " + read.describe()).toStdString());
    }
    // Runs on this object after the file read has suspended, so the source must stay alive until
    // the task is done. Only the last piece of the path is sent as the file name.
    co_return co_await sendFileData(std::move(paneId), fileURL.fileName(), read.bytes, std::move(text),
                                    std::move(onProgress));
}

QCoro::Task<FileSendResult> RelayPaneSource::sendFileData(QString paneId, QString fileName, QByteArray bytes,
                                                          QString text, Progress onProgress) const
{
    const QString rawId = requestPaneId(paneId);
    const QByteArray boundary = RelayPaneMultipart::newBoundary("Vorlix-File-");
    const QByteArray body = RelayPaneMultipart::fileBody(boundary, rawId, m_target.daemonId, text, fileName, bytes);
    const RelayClient client = transport();
    const RelayRequest request = post(QStringLiteral("/api/upload-file"), body,
                                      "multipart/form-data; boundary=" + boundary, fileRequestTimeoutMs);
    RelayClient::UploadProgress progress;
    // Without a callback the progress function stays empty. Otherwise the lambda holds its own
    // copy of the callback, which keeps it usable during the upload.
    if (onProgress) {
        progress = [onProgress](qint64 sent, qint64 total) {
            // A total below 1 gives no usable fraction and is skipped. Otherwise 50 of 200 bytes
            // reports 0.25, and the cap keeps the value from passing 1.0.
            if (total < 1)
                return;
            onProgress(std::min(1.0, double(sent) / double(total)));
        };
    }
    QCoro::Task<RelayResponse> sending = client.sendOnce(request, std::move(progress));
    const RelayResponse response = co_await sending;
    // A finished upload can still be refused, so full progress does not mean success; only the
    // status and a decodable reply do.
    assertOK(response);
    co_return decodeOrBadResponse<FileSendResult>(response.body, &FileSendResult::read);
}
