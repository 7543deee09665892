/*
 * Serves an inbox of threads, messages, notifications and files from memory, with an event stream
 * that tells clients to fetch again. Handlers log the path, check the headers, note what the
 * client asked for, and then use a queued scripted reply if there is one; a scripted reply
 * therefore replaces the real work and leaves the stored state alone. Message texts are cached per
 * thread, and code that changes messages must get the thread through the non-const find(), which
 * empties that cache. Requests that change a thread do not signal the stream; addMessage() does so
 * on demand, and signalChange() does it directly.
 */
#include "RelayInboxPeer.h"

#include "RelayPeer.h"
#include "RelayPeerExchange.h"
#include "RelayPeerStream.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

QString idKey(const QString &slug, double id)
{
    // Prints the id with all its digits: slug "ops" and id 12 give "ops:12". The default number
    // format keeps six digits, so large neighbouring ids would share one key.
    return slug + QLatin1Char(':') + QString::number(id, 'f', 0);
}

double nowMs()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

// The decoded segments of an encoded path.
QStringList segments(const QByteArray &encodedPath)
{
    QStringList out;
    // Split before decoding, so an encoded slash stays inside its segment:
    // "/api/inbox/threads/a%2Fb/messages" gives five segments, the fourth being "a/b". Empty parts
    // are dropped.
    for (const QByteArray &part : encodedPath.split('/')) {
        if (!part.isEmpty())
            out << QUrl::fromPercentEncoding(part);
    }
    return out;
}

// Each level is checked for presence and type first, so ordinary messages without a payload simply
// count as not open.
bool isOpenDecision(const nlohmann::json &message)
{
    const auto payload = message.find("payload");
    if (payload == message.end() || !payload->is_object() || payload->value("card", std::string()) != "decision")
        return false;
    const auto decision = payload->find("decision");
    return decision != payload->end() && decision->is_object() && decision->value("state", std::string()) == "open";
}

} // namespace

RelayInboxPeer::RelayInboxPeer(RelayPeer &peer, QObject *parent) : QObject(parent), m_peer(peer)
{
    // Routes outlive this object in the peer: once it is gone they answer 503.
    const QPointer<RelayInboxPeer> self(this);
    // Turns a member function into a route handler that looks at the guarded pointer on each
    // request.
    const auto route = [self](RelayPeerReply (RelayInboxPeer::*handler)(const RelayPeerRequest &)) {
        return [self, handler](const RelayPeerRequest &request) {
            return self ? (self.data()->*handler)(request) : RelayPeerReply::error(503, "inbox gone");
        };
    };
    m_peer.on("GET", "/api/inbox/threads", route(&RelayInboxPeer::threads));
    m_peer.on("GET", "/api/inbox/threads/*", route(&RelayInboxPeer::threadGet));
    m_peer.on("POST", "/api/inbox/threads/*", route(&RelayInboxPeer::threadPost));
    m_peer.on("DELETE", "/api/inbox/threads/*", route(&RelayInboxPeer::threadDelete));
    m_peer.on("GET", "/api/notifications", route(&RelayInboxPeer::notificationsGet));
    m_peer.on("POST", "/api/notifications/read", route(&RelayInboxPeer::notificationsRead));
    m_peer.on("GET", "/api/files/*", route(&RelayInboxPeer::file));
    m_peer.on("GET", "/api/devices/status", route(&RelayInboxPeer::deviceStatus));
    // This request is not answered by a handler. It is held open and arrives through exchangeHeld,
    // so that it can become a stream.
    m_peer.hold("GET", "/api/inbox/stream");
    connect(&m_peer, &RelayPeer::exchangeHeld, this, [this](RelayPeerExchange *exchange) {
        // The signal is not limited to this route, so exchanges held for other paths must be left
        // alone.
        if (exchange->request().encodedPath == "/api/inbox/stream")
            streamRequested(exchange);
    });
    // Only connected here; the timer runs once setKeepAlive() is given a positive interval.
    connect(&m_keepAlive, &QTimer::timeout, this, &RelayInboxPeer::sendKeepAlives);
}

RelayInboxPeer::~RelayInboxPeer() = default;

// ---- state ---------------------------------------------------------------------

RelayInboxPeer::Thread *RelayInboxPeer::find(const QString &slug)
{
    const auto it = m_threads.find(slug);
    if (it == m_threads.end())
        return nullptr;
    // The caller may edit messages through the returned pointer. served() notices only a changed
    // number of messages, so without this an edited message would go out with its old text.
    it->served.clear();
    return &*it;
}

// For reading only: it keeps the cached texts, unlike the other overload.
const RelayInboxPeer::Thread *RelayInboxPeer::find(const QString &slug) const
{
    const auto it = m_threads.constFind(slug);
    return it == m_threads.constEnd() ? nullptr : &*it;
}

bool RelayInboxPeer::hasThread(const QString &slug) const
{
    return find(slug) != nullptr;
}

// Putting a known slug again replaces its record but keeps its messages, its place in the order
// and its scope mark.
void RelayInboxPeer::putThread(const nlohmann::json &thread)
{
    const QString slug = QString::fromStdString(thread.value("agentSlug", std::string()));
    // Must come before operator[] below, which creates the entry and would make each slug look
    // known.
    if (!m_threads.contains(slug))
        m_order.append(slug);
    Thread &entry = m_threads[slug];
    entry.record = thread;
}

void RelayInboxPeer::putScopeAllOnly(const nlohmann::json &thread)
{
    putThread(thread);
    // The thread is then listed only for scope=all. A later putThread() does not lift the mark.
    m_threads[QString::fromStdString(thread.value("agentSlug", std::string()))].scopeAllOnly = true;
}

// Ignored for an unknown slug. The counts in the thread's record stay as they are.
void RelayInboxPeer::setMessages(const QString &slug, const nlohmann::json &messages)
{
    if (Thread *thread = find(slug)) {
        thread->messages = messages;
        // Fills the cache now, so the first page request need not turn all messages into text.
        served(*thread);
    }
}

// Gives one text per message at the same index, rebuilt when the numbers differ. It relies on
// find() having emptied the cache after any edit that keeps the number the same.
const std::vector<std::string> &RelayInboxPeer::served(const Thread &thread)
{
    if (thread.served.size() != thread.messages.size()) {
        thread.served.clear();
        for (const auto &message : thread.messages)
            thread.served.push_back(message.dump());
    }
    return thread.served;
}

// Recounts from the messages instead of adjusting the old number, so it is right whatever the
// record held before. The unread count is not touched.
void RelayInboxPeer::refreshCounts(Thread &thread)
{
    int64_t decisions = 0;
    for (const auto &message : thread.messages)
        decisions += isOpenDecision(message);
    thread.record["decisionCount"] = decisions;
}

void RelayInboxPeer::addMessage(const QString &slug, const nlohmann::json &message, bool signal)
{
    // The non-const find() also drops the cached texts, so the next page includes the new message.
    Thread *thread = find(slug);
    if (!thread)
        return;
    thread->messages.push_back(message);
    // The preview is the title when that is a string, and otherwise the body.
    const std::string preview = message.contains("title") && message["title"].is_string()
                                    ? message["title"].get<std::string>()
                                    : message.value("body", std::string());
    thread->record["lastPreview"] = preview;
    thread->record["lastAtMs"] = message.value("createdAtMs", nowMs());
    // A message without a direction counts as incoming and raises the unread count.
    if (message.value("direction", std::string("in")) != "out")
        thread->record["unreadCount"] = thread->record.value("unreadCount", int64_t(0)) + 1;
    // No other kind of message can change the number of open decisions, so the recount is skipped
    // for them.
    if (isOpenDecision(message))
        refreshCounts(*thread);
    // With signal off, several messages can be added and then announced by one signalChange().
    if (signal)
        signalChange();
}

nlohmann::json RelayInboxPeer::thread(const QString &slug) const
{
    // An unknown slug gives a null JSON value.
    const Thread *found = find(slug);
    return found ? found->record : nlohmann::json();
}

// Gives a copy of the first message with that id, or null JSON when the thread or the message is
// unknown.
nlohmann::json RelayInboxPeer::message(const QString &slug, double id) const
{
    if (const Thread *found = find(slug)) {
        for (const auto &message : found->messages) {
            if (message.value("id", 0.0) == id)
                return message;
        }
    }
    return {};
}

void RelayInboxPeer::expireDecision(const QString &slug, double id)
{
    // The message itself still reads as open; only an attempt to answer it finds the expiry and
    // gets 409.
    m_expired.insert(idKey(slug, id), id);
}

void RelayInboxPeer::setNotifications(const nlohmann::json &notifications)
{
    m_notifications = notifications;
}

void RelayInboxPeer::putFile(const QString &token, const QByteArray &data, const QByteArray &contentType,
                             std::optional<QByteArray> contentDisposition)
{
    m_files.insert(token, {data, contentType, std::move(contentDisposition)});
}

void RelayInboxPeer::scriptNext(Route route, const QList<RelayPeerReply> &replies)
{
    // Appends, so replies from several calls are used up in the order they were queued.
    m_scripted[int(route)] += replies;
}

// Each call takes one reply off the route's queue. When the queue is empty, the handler goes on to
// its normal work.
std::optional<RelayPeerReply> RelayInboxPeer::scripted(Route route)
{
    auto it = m_scripted.find(int(route));
    if (it == m_scripted.end() || it->isEmpty())
        return std::nullopt;
    return it->takeFirst();
}

QStringList RelayInboxPeer::paths(const QByteArray &method) const
{
    // Refused requests are included, because handlers log the path before they check anything.
    // Stream requests are not logged here but counted separately.
    return m_paths.value(method);
}

// ---- requests ----------------------------------------------------------------------

std::optional<RelayPeerReply> RelayInboxPeer::refusal(const RelayPeerRequest &request, bool inboxRead) const
{
    // The token is checked before the capability header, so a request lacking both gets 401. With
    // no token set, the Authorization header is not looked at.
    if (m_token && request.header("Authorization") != "Bearer " + *m_token)
        return RelayPeerReply::error(401, "unauthorized");
    if (inboxRead && request.header("X-Vorlix-Inbox-Caps") != "answer-marker")
        return RelayPeerReply::error(400, "missing X-Vorlix-Inbox-Caps");
    return std::nullopt;
}

RelayPeerReply RelayInboxPeer::threads(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    if (auto refused = refusal(request, true))
        return *refused;
    if (auto reply = scripted(Route::Threads))
        return *reply;
    const bool all = request.queryValue(QStringLiteral("scope")) == QLatin1String("all");
    nlohmann::json list = nlohmann::json::array();
    // Follows the order in which threads were first put. Each slug in m_order must also be in
    // m_threads, or operator[] here would add an empty thread; putThread() and threadDelete() keep
    // the two in step.
    for (const QString &slug : m_order) {
        const Thread &thread = m_threads[slug];
        if (thread.scopeAllOnly && !all)
            continue;
        list.push_back(thread.record);
    }
    return RelayPeerReply::json(200, list);
}

RelayPeerReply RelayInboxPeer::threadGet(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    const QStringList parts = segments(request.encodedPath);  // api inbox threads <slug> messages
    // The wildcard route matches other paths below a thread as well, so the exact shape is checked
    // before indexing into the parts.
    if (parts.size() != 5 || parts.at(4) != QLatin1String("messages"))
        return RelayPeerReply::error(404, "not_found");
    if (auto refused = refusal(request, true))
        return *refused;
    if (auto reply = scripted(Route::Messages))
        return *reply;
    // The cast picks the const find(). The other one would empty the cache, and each page would
    // serialize the whole thread again.
    const Thread *thread = std::as_const(*this).find(parts.at(3));
    if (!thread)
        return RelayPeerReply::error(404, "thread not found");
    bool ok = false;
    const int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    // The limit is required: a missing, unreadable, zero or negative one answers 400.
    if (!ok || limit <= 0)
        return RelayPeerReply::error(400, "limit required");
    std::optional<double> before;
    if (request.hasQueryItem(QStringLiteral("before"))) {
        const double value = request.queryValue(QStringLiteral("before")).toDouble(&ok);
        if (!ok)
            return RelayPeerReply::error(400, "bad before");
        before = value;
    }
    // Pairs of id and index are sorted in place of the JSON messages, which are large to move.
    std::vector<std::pair<double, size_t>> page;  // id, index
    size_t index = 0;
    for (const auto &message : thread->messages) {
        const double id = message.value("id", 0.0);
        // The bound is exclusive, so a client passes the lowest id it has. With ids 1 to 5 and
        // limit 2, the first page is 5 and 4, and before=4 gives 3 and 2.
        if (!before || id < *before)
            page.emplace_back(id, index);
        // Advances for skipped messages too, because the index must match the message's place in
        // served().
        ++index;
    }
    // Newest first, as the relay pages.
    std::stable_sort(page.begin(), page.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Cut after sorting, so it is the oldest messages that fall off the page.
    if (int(page.size()) > limit)
        page.resize(size_t(limit));
    const std::vector<std::string> &texts = served(*thread);
    QByteArray body("[");
    for (const auto &[id, at] : page) {
        // A size above 1 means something follows the opening bracket, so a comma is due. An empty
        // page comes out as "[]".
        if (body.size() > 1)
            body += ',';
        body += QByteArray::fromStdString(texts[at]);
    }
    body += ']';
    return RelayPeerReply::jsonText(200, body);
}

// One wildcard route carries three actions, told apart by the number of segments and their names:
// a decision has seven, read and reply have five. Anything else is a 404.
RelayPeerReply RelayInboxPeer::threadPost(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    const QStringList parts = segments(request.encodedPath);
    if (parts.size() < 5)
        return RelayPeerReply::error(404, "not_found");
    const QString slug = parts.at(3);
    const nlohmann::json body = request.json();
    if (parts.size() == 7 && parts.at(4) == QLatin1String("messages") && parts.at(6) == QLatin1String("decision")) {
        if (auto refused = refusal(request, false))
            return *refused;
        if (!body.is_object() || !body.contains("k") || !body["k"].is_string())
            return RelayPeerReply::error(400, "k required");
        // The answer is noted and announced before the scripted reply and the lookups, so a test
        // sees what the client sent even when the request then fails.
        m_answers.append({slug, parts.at(5).toDouble(), QString::fromStdString(body["k"].get<std::string>()),
                          QString::fromStdString(body.value("device", std::string()))});
        Q_EMIT answered(slug, parts.at(5).toDouble());
        if (auto reply = scripted(Route::Decision))
            return *reply;
        Thread *thread = find(slug);
        if (!thread)
            return RelayPeerReply::error(404, "thread not found");
        const double id = parts.at(5).toDouble();
        for (auto &message : thread->messages) {
            if (message.value("id", 0.0) != id)
                continue;
            // A reference into the stored message, so the state and answer written below stay in
            // the thread.
            auto &payload = message["payload"];
            if (!payload.is_object() || !payload.contains("decision"))
                return RelayPeerReply::error(400, "not a decision");
            auto &decision = payload["decision"];
            // The stored state is tested before the expiry, so a decided or withdrawn decision
            // keeps reporting that even after expireDecision().
            const std::string state = decision.value("state", std::string());
            if (state == "decided")
                return RelayPeerReply::error(400, "decision not open", "decision_already_decided");
            if (state == "withdrawn")
                return RelayPeerReply::error(400, "decision not open", "decision_withdrawn");
            if (m_expired.contains(idKey(slug, id)))
                return RelayPeerReply::error(409, "decision expired", "decision_expired");
            // The chosen key must be among the offered options; a decision without options accepts
            // no answer.
            bool offered = false;
            for (const auto &option : decision.value("options", nlohmann::json::array()))
                offered = offered || option.value("k", std::string()) == body["k"].get<std::string>();
            if (!offered)
                return RelayPeerReply::error(400, "unknown option");
            decision["state"] = "decided";
            decision["answer"] = {{"k", body["k"]}, {"via", "desktop"}, {"atMs", nowMs()},
                                  {"device", body.value("device", std::string("Mac"))}};
            // Must follow the state change, since the recount looks only for decisions still
            // marked open.
            refreshCounts(*thread);
            return RelayPeerReply::json(200, {{"message", message}});
        }
        return RelayPeerReply::error(404, "message not found");
    }
    if (parts.size() == 5 && parts.at(4) == QLatin1String("read")) {
        if (auto refused = refusal(request, false))
            return *refused;
        // Recorded with an empty upToId when the client sent none, so a test can tell the two
        // kinds of mark apart.
        ReadMark mark{slug, std::nullopt};
        if (body.is_object() && body.contains("upToId") && body["upToId"].is_number())
            mark.upToId = body["upToId"].get<double>();
        m_readMarks.append(mark);
        if (auto reply = scripted(Route::Read))
            return *reply;
        if (Thread *thread = find(slug)) {
            // Incoming messages above the mark stay unread: ids 3, 4 and 5 with upToId 4 leave 1.
            // Without upToId nothing is counted and the thread becomes fully read.
            int64_t unread = 0;
            for (const auto &message : thread->messages) {
                if (message.value("direction", std::string("in")) != "out" && mark.upToId
                    && message.value("id", 0.0) > *mark.upToId)
                    ++unread;
            }
            thread->record["unreadCount"] = unread;
        }
        // Also the answer for an unknown slug, where there is no count to update.
        return RelayPeerReply::json(200, {{"ok", true}});
    }
    if (parts.size() == 5 && parts.at(4) == QLatin1String("reply")) {
        if (auto refused = refusal(request, false))
            return *refused;
        if (!body.is_object() || !body.contains("text") || !body["text"].is_string())
            return RelayPeerReply::error(400, "text required");
        // Kept before the script and the thread lookup, so failed replies are listed too.
        m_replies.append({slug, QString::fromStdString(body["text"].get<std::string>())});
        if (auto reply = scripted(Route::Reply))
            return *reply;
        Thread *thread = find(slug);
        if (!thread)
            return RelayPeerReply::error(404, "thread not found");
        // One above the highest id, wherever that message stands: ids 3 and 9 give 10, and an
        // empty thread starts at 1.
        double next = 1;
        for (const auto &message : thread->messages)
            next = std::max(next, message.value("id", 0.0) + 1);
        // The same value is stored and sent back, so the client sees the id and time that later
        // pages will show.
        const nlohmann::json stored{{"id", next},
                                    {"body", body["text"]},
                                    {"kind", "message"},
                                    {"direction", "out"},
                                    {"createdAtMs", nowMs()},
                                    {"answer", {{"state", "pending"}, {"cardIds", nlohmann::json::array()}}}};
        thread->messages.push_back(stored);
        return RelayPeerReply::json(200, {{"message", stored}});
    }
    return RelayPeerReply::error(404, "not_found");
}

RelayPeerReply RelayInboxPeer::threadDelete(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    const QStringList parts = segments(request.encodedPath);
    // Exactly "api", "inbox", "threads" and the slug; a deeper path must not delete the thread it
    // lies under.
    if (parts.size() != 4)
        return RelayPeerReply::error(404, "not_found");
    if (auto refused = refusal(request, false))
        return *refused;
    // Noted even if a scripted reply then keeps the thread in place.
    m_deletions.append(parts.at(3));
    if (auto reply = scripted(Route::Delete))
        return *reply;
    // remove() reports whether the thread was there, so a second deletion answers 404.
    if (!m_threads.remove(parts.at(3)))
        return RelayPeerReply::error(404, "thread not found");
    // Must go along with the removal above, otherwise threads() would bring the slug back as an
    // empty thread.
    m_order.removeAll(parts.at(3));
    return RelayPeerReply::json(200, {{"ok", true}});
}

RelayPeerReply RelayInboxPeer::notificationsGet(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    // Unlike the inbox reads, notifications do not need the capability header.
    if (auto refused = refusal(request, false))
        return *refused;
    if (auto reply = scripted(Route::Notifications))
        return *reply;
    return RelayPeerReply::json(200, {{"notifications", m_notifications}});
}

RelayPeerReply RelayInboxPeer::notificationsRead(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    if (auto refused = refusal(request, false))
        return *refused;
    const nlohmann::json body = request.json();
    const bool all = body.is_object() && body.value("all", false);
    const QString id = body.is_object() && body.contains("id") && body["id"].is_string()
                           ? QString::fromStdString(body["id"].get<std::string>())
                           : QString();
    // A request for all is recorded as "*", and one with no usable id as an empty string.
    m_notificationReads.append(all ? QStringLiteral("*") : id);
    if (auto reply = scripted(Route::NotificationRead))
        return *reply;
    for (auto &notification : m_notifications) {
        // "all" wins over an id. An id that matches nothing changes nothing and still answers ok.
        if (all || QString::fromStdString(notification.value("id", std::string())) == id)
            notification["read"] = true;
    }
    return RelayPeerReply::json(200, {{"ok", true}});
}

RelayPeerReply RelayInboxPeer::file(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    const QStringList parts = segments(request.encodedPath);
    if (parts.size() != 3)
        return RelayPeerReply::error(404, "not_found");
    if (auto refused = refusal(request, false))
        return *refused;
    // Recorded before the lookup, so requests for unknown files are listed too.
    m_fileRequests.append(parts.at(2));
    if (auto reply = scripted(Route::File))
        return *reply;
    const auto found = m_files.constFind(parts.at(2));
    if (found == m_files.constEnd())
        return RelayPeerReply::error(404, "file not found");
    RelayPeerReply reply = RelayPeerReply::bytes(200, found->data, found->contentType);
    // Sent only when putFile() was given a disposition, so a reply without the header can be
    // tested as well.
    if (found->disposition)
        reply.withHeader("Content-Disposition", *found->disposition);
    return reply;
}

RelayPeerReply RelayInboxPeer::deviceStatus(const RelayPeerRequest &request)
{
    m_paths[request.method] << request.path();
    if (auto refused = refusal(request, false))
        return *refused;
    if (auto reply = scripted(Route::DeviceStatus))
        return *reply;
    // With no status set, the endpoint answers as if there were no device.
    if (!m_deviceStatus)
        return RelayPeerReply::error(404, "no device");
    return RelayPeerReply::json(200, *m_deviceStatus);
}

// ---- the change stream ---------------------------------------------------------------

void RelayInboxPeer::streamRequested(RelayPeerExchange *exchange)
{
    // Counted before any refusal, so waitForStreamRequests() also sees attempts that were turned
    // away.
    ++m_streamRequests;
    const RelayPeerRequest &request = exchange->request();
    if (auto refused = refusal(request, true)) {
        exchange->reply(*refused);
        return;
    }
    // Zero means streams are accepted. Any other value is sent as the HTTP status, with its own
    // error text for 403 and "unauthorized" for the rest.
    if (m_streamRefusal != 0) {
        exchange->reply(RelayPeerReply::error(m_streamRefusal, m_streamRefusal == 403 ? "device_not_approved" : "unauthorized"));
        return;
    }
    RelayPeerStream *stream =
        exchange->startStream(200, {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}}, this);
    m_streams.append(stream);
    // The pointers become null when their stream is deleted. They are cleared out only here, so
    // the loops over m_streams must test each one.
    m_streams.removeAll(nullptr);
}

void RelayInboxPeer::setKeepAlive(int intervalMs)
{
    // Zero or less turns keep-alives off; a positive interval starts the timer, or restarts it
    // when it is running.
    if (intervalMs <= 0) {
        m_keepAlive.stop();
        return;
    }
    m_keepAlive.start(intervalMs);
}

void RelayInboxPeer::sendKeepAlives()
{
    for (const QPointer<RelayPeerStream> &stream : m_streams) {
        // In an event stream, a line that begins with a colon is a comment: it puts traffic on the
        // connection without raising an event in the client.
        if (stream && stream->isOpen())
            stream->send(": keep-alive\n\n");
    }
}

// The event carries an empty object and does not name the thread, so a client has to fetch again
// to learn what changed. Returns how many open streams took the event.
int RelayInboxPeer::signalChange()
{
    int told = 0;
    for (const QPointer<RelayPeerStream> &stream : m_streams) {
        if (stream && stream->isOpen() && stream->sendEvent("{}", "inbox-message"))
            ++told;
    }
    return told;
}

void RelayInboxPeer::dropStreams()
{
    for (const QPointer<RelayPeerStream> &stream : m_streams) {
        if (stream)
            stream->drop();
    }
}

void RelayInboxPeer::finishStreams()
{
    for (const QPointer<RelayPeerStream> &stream : m_streams) {
        if (stream)
            stream->finish();
    }
}

// Counted afresh on each call, leaving out streams that are deleted or closed but still in the
// list.
int RelayInboxPeer::openStreams() const
{
    int open = 0;
    for (const QPointer<RelayPeerStream> &stream : m_streams)
        open += stream && stream->isOpen();
    return open;
}

bool RelayInboxPeer::waitForStreamRequests(int atLeast, int timeoutMs)
{
    // Counts requests and not open streams, so a refused attempt satisfies it too.
    return RelayPeer::waitUntil([&] { return m_streamRequests >= atLeast; }, timeoutMs);
}

bool RelayInboxPeer::waitForOpenStreams(int atLeast, int timeoutMs)
{
    // Looks at the streams open at that moment, so one that opened and closed again does not
    // count.
    return RelayPeer::waitUntil([&] { return openStreams() >= atLeast; }, timeoutMs);
}
