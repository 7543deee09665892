// A snapshot of a pane's conversation, taken from the relay's history stream.
#include "RelayClient.h"

#include "EventStreamLineSplitter.h"
#include "HistoryFrame.h"
#include "OneShotBody.h"
#include "RelayPath.h"
#include "RelayTransportError.h"

#include <Platform/SignalWait.h>
#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <chrono>

namespace {

// Shared by the failures that have no better text: a bad status, a reply that ended without one,
// and an overlong line.
const QString kFetchFailed = QStringLiteral("conversation snapshot fetch failed");

// The turns of a "data:" line that holds a conversation-history frame.
std::optional<QList<ConversationTurn>> historyTurns(const QString &line)
{
    // Other event-stream lines, such as event names, comments and blank separators, give nullopt
    // and are passed over.
    if (!line.startsWith(QLatin1String("data:")))
        return std::nullopt;
    // Skips the five characters of "data:"; a space after the colon may stay, as JSON allows
    // leading whitespace.
    const auto json = JsonReader::parseObject(line.mid(5).toUtf8());
    if (!json)
        return std::nullopt;
    JsonReader reader(*json);
    auto frame = readHistoryFrame(reader);
    // A frame of another type is not an error here, only a line to skip.
    if (!frame || !reader.ok() || frame->type != QLatin1String("conversation-history"))
        return std::nullopt;
    return std::move(frame->turns);
}

// The same, a long line read on a worker thread.
QCoro::Task<std::optional<QList<ConversationTurn>>> readHistoryTurns(QString line)
{
    // Short lines are parsed on the spot, sparing them the trip to a worker thread.
    if (line.size() <= RelayClient::readInlineBytes)
        co_return historyTurns(line);
    auto reading = runAside([line = std::move(line)] { return historyTurns(line); });
    co_return co_await reading;
}

// Closes the connection when the read ends, however it ends.
struct ReplyCloser {
    // Becomes null if the reply is destroyed elsewhere, for example with its network manager, so
    // the destructor does not touch a dead object.
    QPointer<QNetworkReply> reply;
    ~ReplyCloser()
    {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

}  // namespace

// Opens the event stream, feeds its bytes through a line splitter and returns the turns of the
// first history frame. The stream is not expected to end by itself, so the loop leaves by
// returning or throwing.
QCoro::Task<QList<ConversationTurn>>
RelayClientHistory::fetchConversationHistoryTurnsSnapshot(const QString &paneId, std::optional<int64_t> limit,
                                                          std::optional<int64_t> daemonId) const
{
    const RelayClient self = client();
    QList<QPair<QString, QString>> query{{QStringLiteral("paneId"), paneId}};
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    if (daemonId)
        query.append({QStringLiteral("daemonId"), QString::number(*daemonId)});
    const RelayRequest request = self.authed(QStringLiteral("/api/conversation?") + RelayPath::query(query), "GET");

    QPointer<QNetworkAccessManager> session = self.session();
    if (!session)
        throw RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("network session is gone"));
    // Lives in the coroutine frame, so the connection is closed on return, on each throw and when
    // the suspended coroutine is destroyed.
    const ReplyCloser closer{OneShotBody::send(session, request.request, "GET")};
    const QPointer<QNetworkReply> &reply = closer.reply;

    EventStreamLineSplitter splitter;
    bool statusChecked = false;
    for (;;) {
        // Tested on every round, because the reply may have been deleted while the coroutine was
        // suspended.
        if (!reply)
            throw RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("request was cancelled"));
        // Sampled before the bytes are read, so a reply that finishes later in this round is
        // handled in the next one.
        const bool finished = reply->isFinished();
        if (!statusChecked) {
            // Not valid until the response headers have arrived; until then the body is left
            // unread, so an error page is not parsed as a stream.
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid()) {
                statusChecked = true;
                if (status.toInt() < 200 || status.toInt() > 299)
                    throw RelayError(status.toInt(), kFetchFailed);
            } else if (finished) {
                if (reply->error() != QNetworkReply::NoError)
                    throw RelayTransportError(reply->error(), reply->errorString());
                throw RelayError(-1, kFetchFailed);
            }
        }
        if (statusChecked && reply->bytesAvailable() > 0) {
            QStringList lines = splitter.feed(reply->readAll());
            // The last line may lack a line end, so the splitter is flushed once the finished
            // reply has no bytes left.
            if (finished && reply->bytesAvailable() == 0)
                lines += splitter.finish();
            for (const QString &line : lines) {
                auto reading = readHistoryTurns(line);
                // A frame with an empty list of turns also ends the search, as the optional is
                // tested and not the list.
                if (auto turns = co_await reading)
                    co_return std::move(*turns);  // the first history frame wins; the rest is not read
            }
            // Tested after the lines, so a history frame already split off still wins over a later
            // overlong line.
            if (splitter.overflowed())
                throw RelayError(-1, kFetchFailed);
            // More bytes may have arrived while lines were parsed, so the reply is looked at again
            // before waiting.
            continue;
        }
        if (finished) {
            for (const QString &line : splitter.finish()) {
                auto reading = readHistoryTurns(line);
                if (auto turns = co_await reading)
                    co_return std::move(*turns);
            }
            // Qt numbers connection and proxy errors below ContentAccessDenied; these keep their
            // own code and text, and other endings get the message below.
            if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
                throw RelayTransportError(reply->error(), reply->errorString());
            throw RelayError(-1, QStringLiteral("conversation stream closed before a history frame arrived"));
        }
        // Bounded wait; the loop looks again at the reply's state.
        co_await SignalWait(reply.data(), &QIODevice::readyRead, std::chrono::milliseconds(1000));
    }
}
