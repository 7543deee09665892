// The agent teams' task board: feed, history, detail, create, verify,
// advance, reopen, screenshots and delete.
#include "RelayClient.h"

#include "RelayPath.h"
#include "RelayTaskEventsEnvelope.h"
#include "RelayTasksEnvelope.h"
#include "SingleFlight.h"

#include <nlohmann/json.hpp>

#include <QUrl>

namespace {

QString taskPath(const QString &id)
{
    return QStringLiteral("/api/tasks/") + RelayPath::segment(id);
}

QCoro::Task<RelayTasksEnvelope> fetchTaskFeed(RelayClient client)
{
    const QByteArray body = co_await client.call("GET", QStringLiteral("/api/tasks?scope=active&type=demand"));
    auto reading = RelayClient::readAside(
        body, [](const QByteArray &bytes) { return RelayClient::decode<RelayTasksEnvelope>(bytes, readRelayTasksEnvelope); });
    co_return co_await reading;
}

// Callers that ask for the same feed at the same moment (the board page's
// sign-in and its board) share one request.
SingleFlight<RelayTasksEnvelope> &taskFeedFlights()
{
    static SingleFlight<RelayTasksEnvelope> flights;
    return flights;
}

QString taskFeedKey(const RelayClient &client)
{
    return client.baseURL().toString() + QLatin1Char('\n') + client.bearer().value_or(QString());
}

// A change to the account's tasks: a feed request sent before it ends is
// never shared with a load that comes after it.
QCoro::Task<QByteArray> changeTasks(RelayClient client, QByteArray method, QString path,
                                    std::optional<QByteArray> body = std::nullopt)
{
    const QString key = taskFeedKey(client);
    taskFeedFlights().forget(key);
    std::exception_ptr failure;
    QByteArray reply;
    try {
        reply = co_await client.call(method, path, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    taskFeedFlights().forget(key);
    if (failure)
        std::rethrow_exception(failure);
    co_return reply;
}

QCoro::Task<void> patchTask(RelayClient client, QString id, nlohmann::json body)
{
    co_await changeTasks(client, "PATCH", taskPath(id), RelayClient::jsonBody(body));
}

// Whether `url`, read as the network layer sends it (its escapes decoded, its
// dot segments resolved), names a path under `prefix` on the same origin. A
// segment that decodes to "." or "..", or holds a slash or a backslash once
// decoded, climbs or hides a climb: such a URL stays under nothing.
bool staysUnder(const QUrl &url, const QUrl &prefix)
{
    if (!url.isValid() || url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery) != prefix.adjusted(QUrl::RemovePath | QUrl::RemoveQuery))
        return false;
    const QString sent = url.path(QUrl::FullyEncoded);
    for (const QString &segment : sent.split(QLatin1Char('/'))) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..") || decoded.contains(QLatin1Char('/'))
            || decoded.contains(QLatin1Char('\\')))
            return false;
    }
    const QString under = prefix.path(QUrl::FullyEncoded);
    return sent.startsWith(under) && sent.size() > under.size();
}

}  // namespace

QCoro::Task<QList<RelayTaskItem>> RelayClientTasks::fetchTasks() const
{
    const RelayClient self = client();
    auto flying = taskFeedFlights().run(taskFeedKey(self), [self] { return fetchTaskFeed(self); });
    RelayTasksEnvelope envelope = co_await flying;
    self.setLastTasksFeedTruncated(envelope.meta && envelope.meta->truncated);
    co_return std::move(envelope.tasks);
}

QCoro::Task<QList<RelayTaskEvent>> RelayClientTasks::fetchTaskEvents(const QString &id) const
{
    const RelayClient self = client();
    const QString path = taskPath(id) + QStringLiteral("/events");
    const QByteArray body = co_await self.call("GET", path);
    auto reading = RelayClient::readAside(body, [](const QByteArray &bytes) {
        return RelayClient::decode<RelayTaskEventsEnvelope>(bytes, readRelayTaskEventsEnvelope).events;
    });
    co_return co_await reading;
}

QCoro::Task<QList<RelayTaskItem>> RelayClientTasks::fetchTaskDetail(const QString &id) const
{
    const RelayClient self = client();
    const QString path = taskPath(id) + QStringLiteral("?include=children");
    const QByteArray body = co_await self.call("GET", path);
    // A parent can hold thousands of children: read off the main thread.
    auto reading = RelayClient::readAside(body, [](const QByteArray &bytes) {
        if (const auto json = JsonReader::parse(bytes)) {
            if (json->is_object()) {
                JsonReader reader(*json);
                auto envelope = readRelayTasksEnvelope(reader);
                if (envelope && reader.ok())
                    return std::move(envelope->tasks);
            } else if (auto list = JsonReader::readArray<RelayTaskItem>(*json, readRelayTaskItem)) {
                return QList<RelayTaskItem>(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
            }
        }
        return QList<RelayTaskItem>();
    });
    co_return co_await reading;
}

QCoro::Task<RelayTaskItem> RelayClientTasks::createTask(const QString &title, const QString &agentTeam,
                                                        const std::optional<QString> &priority) const
{
    const RelayClient self = client();
    nlohmann::json body = {{"title", title.toStdString()}, {"agentTeam", agentTeam.toStdString()}};
    if (priority)
        body["priority"] = priority->toStdString();
    const QByteArray reply
        = co_await changeTasks(self, "POST", QStringLiteral("/api/tasks"), RelayClient::jsonBody(body));
    co_return RelayClient::decode<RelayTaskItem>(reply, readRelayTaskItem);
}

QCoro::Task<void> RelayClientTasks::verifyTask(const QString &id) const
{
    return patchTask(client(), id, {{"action", "verify"}});
}

QCoro::Task<void> RelayClientTasks::advanceTaskStatus(const QString &id, const QString &status) const
{
    return patchTask(client(), id, {{"status", status.toStdString()}});
}

QCoro::Task<void> RelayClientTasks::reopenTask(const QString &id, const std::optional<QString> &note,
                                               const QList<RelayImageAttachment> &images) const
{
    nlohmann::json body = {{"action", "reopen"}};
    if (note) {
        const QString trimmed = note->trimmed();
        if (!trimmed.isEmpty())
            body["note"] = trimmed.toStdString();
    }
    if (!images.isEmpty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto &image : images)
            list.push_back({{"base64", image.base64.toStdString()}, {"ext", image.ext.toStdString()}});
        body["images"] = std::move(list);
    }
    return patchTask(client(), id, std::move(body));
}

QCoro::Task<QByteArray> RelayClientTasks::fetchImageData(const QString &taskId, const QString &path) const
{
    const RelayClient self = client();
    RelayRequest request = self.authed(path, "GET");
    // The path comes from the relay: the request carries the account's
    // bearer only while the URL as it goes out stays under the task's own
    // images folder.
    const QString folder = taskPath(taskId) + QStringLiteral("/images/");
    if (!path.startsWith(QLatin1Char('/'))
        || !staysUnder(request.request.url(), self.authed(folder, "GET").request.url()))
        throw RelayError(-1, QStringLiteral("invalid path segment"));
    request.maxReplyBytes = ReplyBodyCap::download;
    const RelayResponse response = co_await self.performRequest(std::move(request));
    RelayClient::assertOK(response);
    co_return response.body;
}

QCoro::Task<void> RelayClientTasks::deleteTask(const QString &id) const
{
    const RelayClient self = client();
    co_await changeTasks(self, "DELETE", taskPath(id));
}
