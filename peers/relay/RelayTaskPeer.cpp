/*
 * Holds a task board as JSON and answers all its requests through one wildcard route. route()
 * checks the token and set failures, then picks the endpoint by the number of path segments, and
 * hands PATCH and DELETE of a known task to change(). The list reply is kept ready in m_listReply;
 * whatever alters m_tasks or m_meta must rebuild or reset it, or clients would be served an old
 * list.
 */
#include "RelayTaskPeer.h"

#include "RelayPeer.h"

#include <QUrl>

namespace {

RelayPeerReply taskBoardError(int status, const char *text)
{
    return RelayPeerReply::json(status, {{"error", text}});
}

QString taskBoardText(const nlohmann::json &object, const char *key)
{
    // find() gives end() on a value that is no object, so a missing key, a non-string value and a
    // non-object all read as an empty string.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

RelayTaskPeer::RelayTaskPeer(RelayPeer &peer)
{
    peer.on("*", "/api/tasks*", [this](const RelayPeerRequest &r) { return route(r); });
}

void RelayTaskPeer::setTasks(const nlohmann::json &tasks)
{
    // Anything but an array becomes an empty list, so the loops over m_tasks can rely on an array.
    m_tasks = tasks.is_array() ? tasks : nlohmann::json::array();
    m_listReply = listReply();
}

void RelayTaskPeer::setMeta(std::optional<nlohmann::json> meta)
{
    m_meta = std::move(meta);
    m_listReply = listReply();
}

// The list as served, made as the tasks are set: a benchmark's 10,000 tasks
// are not serialised again on the thread it measures, for each request.
RelayPeerReply RelayTaskPeer::listReply() const
{
    nlohmann::json reply{{"tasks", m_tasks}};
    if (m_meta)
        reply["meta"] = *m_meta;
    return RelayPeerReply::json(200, reply);
}

void RelayTaskPeer::setEvents(const QString &taskId, const nlohmann::json &events)
{
    m_events.insert(taskId, events);
}

void RelayTaskPeer::setImage(const QString &path, const QByteArray &bytes)
{
    m_images.insert(path, bytes);
}

void RelayTaskPeer::setFailure(const QByteArray &method, std::optional<RelayPeerReply> reply)
{
    if (reply)
        m_failures.insert(method, *reply);
    else
        m_failures.remove(method);
}

// A linear search in list order: with duplicate ids the first one is found, and -1 means none.
int RelayTaskPeer::indexOf(const QString &taskId) const
{
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].is_object() && taskBoardText(m_tasks[i], "id") == taskId)
            return int(i);
    }
    return -1;
}

nlohmann::json RelayTaskPeer::task(const QString &taskId) const
{
    const int index = indexOf(taskId);
    return index < 0 ? nlohmann::json() : m_tasks[size_t(index)];
}

RelayPeerReply RelayTaskPeer::route(const RelayPeerRequest &request)
{
    // The token comes before the set failures, so a request without it gets 401 even when its
    // method is set to fail.
    if (m_token && request.header("Authorization") != "Bearer " + *m_token)
        return taskBoardError(401, "unauthorized");
    if (m_failures.contains(request.method))
        return m_failures.value(request.method);
    // Split while still encoded, so an escaped slash stays inside its segment: "/api/tasks/a%2Fb"
    // has four segments, and the last decodes to "a/b".
    const QList<QByteArray> segments = request.encodedPath.split('/');  // "", "api", "tasks", ...
    if (segments.size() == 3) {
        if (request.method != "GET")
            return taskBoardError(405, "method not allowed");
        // Empty after change() has reset it, or when no tasks or meta were ever set; the list is
        // then made once and reused.
        if (!m_listReply)
            m_listReply = listReply();
        return *m_listReply;
    }
    const QString taskId = QUrl::fromPercentEncoding(segments.value(3));
    // Images are looked up by the encoded path before the task is checked, so they are still
    // served after their task has been deleted.
    if (segments.size() == 6 && segments.value(4) == "images" && request.method == "GET") {
        const QString path = QString::fromLatin1(request.encodedPath);
        if (!m_images.contains(path))
            return taskBoardError(404, "no such image");
        return RelayPeerReply::bytes(200, m_images.value(path), "application/octet-stream");
    }
    if (indexOf(taskId) < 0)
        return taskBoardError(404, "task not found");
    // A known task without events answers an empty array; events set for an id that is not in the
    // list are never reached, as the check above answers 404.
    if (segments.size() == 5 && segments.value(4) == "events" && request.method == "GET")
        return RelayPeerReply::json(200, {{"events", m_events.value(taskId, nlohmann::json::array())}});
    if (segments.size() != 4)
        return taskBoardError(404, "not_found");
    if (request.method == "GET") {
        nlohmann::json list = nlohmann::json::array();
        // Collects the task and its direct children in list order, so a child listed before its
        // parent comes first. Grandchildren are not included.
        for (const auto &item : m_tasks) {
            if (taskBoardText(item, "id") == taskId || taskBoardText(item, "parentId") == taskId)
                list.push_back(item);
        }
        return RelayPeerReply::json(200, {{"tasks", list}});
    }
    if (request.method == "PATCH" || request.method == "DELETE")
        return change(taskId, request);
    return taskBoardError(405, "method not allowed");
}

RelayPeerReply RelayTaskPeer::change(const QString &taskId, const RelayPeerRequest &request)
{
    // Needs a taskId that route() has found, since the index is used below without a check. The
    // list reply is dropped up front, so each accepted change shows in the next list; a rejected
    // body only costs a rebuild.
    m_listReply.reset();
    if (request.method == "DELETE") {
        nlohmann::json kept = nlohmann::json::array();
        for (const auto &item : m_tasks) {
            if (taskBoardText(item, "id") != taskId && taskBoardText(item, "parentId") != taskId)
                kept.push_back(item);
        }
        m_tasks = std::move(kept);
        m_changes.append({request.method, taskId, nullptr});
        return RelayPeerReply::empty(204);
    }
    const nlohmann::json body = request.json();
    if (!body.is_object())
        return taskBoardError(400, "invalid body");
    // The reference stays valid to the end because the PATCH branches edit elements in place and
    // never add or remove any. The reply therefore shows the task as changed, also after the
    // verify loop.
    nlohmann::json &task = m_tasks[size_t(indexOf(taskId))];
    const QString action = taskBoardText(body, "action");
    if (action == QLatin1String("verify")) {
        for (auto &item : m_tasks) {
            if (taskBoardText(item, "id") == taskId || taskBoardText(item, "parentId") == taskId)
                item["status"] = "verified";
        }
    } else if (action == QLatin1String("reopen")) {
        task["status"] = "needs_fix";
        if (body.contains("note") && body["note"].is_string())
            task["note"] = body["note"];
        if (body.contains("images") && body["images"].is_array()) {
            // New images go after those already listed, and the growing list numbers them: with
            // two listed, the next two become 3 and 4. An "images" value that is no array is
            // replaced.
            nlohmann::json paths = task.contains("images") && task["images"].is_array() ? task["images"] : nlohmann::json::array();
            for (const auto &image : body["images"]) {
                const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(image.value("base64", std::string())));
                const QString ext = QString::fromStdString(image.value("ext", std::string("jpg")));
                const QString path = QStringLiteral("/api/tasks/%1/images/%2.%3")
                                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(taskId)))
                                         .arg(paths.size() + 1)
                                         .arg(ext);
                m_images.insert(path, bytes);
                paths.push_back(path.toStdString());
            }
            task["images"] = paths;
        }
    } else if (body.contains("status") && body["status"].is_string()) {
        // Reached also with an unknown action, while a known action takes precedence over
        // "status". The string is stored without checking it against known states.
        task["status"] = body["status"];
    } else {
        return taskBoardError(400, "nothing to change");
    }
    // Only accepted changes get here; both 400 answers return earlier and leave no record.
    m_changes.append({request.method, taskId, body});
    return RelayPeerReply::json(200, task);
}
