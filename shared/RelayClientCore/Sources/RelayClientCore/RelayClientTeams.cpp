// Another Mac's agent teams, agent groups, plain terminals and session board,
// with the sentences that word their failures.
#include "RelayClient.h"

#include "RelayPath.h"

#include <nlohmann/json.hpp>

#include <QNetworkRequest>

namespace {

// Shared by crewFailureMessage and crewErrorMessage, so a 404 "not_found" is worded alike in both.
const QString kRelayTooOld = QStringLiteral(
    "This relay doesn't support this feature yet \u2014 it may be running an older version. Try again after it updates.");

// Reads one text member of a JSON object. The flag is only ever set, never cleared, so the caller
// starts it at false and can pass the same one to several reads.
std::optional<QString> textMember(const nlohmann::json &object, const char *key, bool *wrongType)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // An absent or null member is merely missing, but another type is an error: {"error": null}
    // leaves the flag alone, {"error": 5} sets it.
    if (!it->is_string()) {
        *wrongType = true;
        return std::nullopt;
    }
    return JsonReader::toQString(*it);
}

// Team requests go out once, on the shared session, without re-enrolment.
QCoro::Task<CrewCreateResult> teamRequest(RelayClient client, QString path, nlohmann::json body)
{
    const QByteArray bytes = RelayClient::jsonBody(body);
    // The same account, credential and stores as the given client, with only the session swapped
    // for the shared one.
    const RelayClient onShared(client.baseURL(), client.credential(), RelayClient::sharedSession(),
                               client.tokenStore(), client.deviceIDStore());
    RelayRequest request = onShared.authed(path, "POST", bytes);
    const RelayResponse response = co_await onShared.sendOnce(std::move(request));
    // Tested before the status, which means nothing without an HTTP response; -1 marks such
    // errors.
    if (!response.isHttp)
        throw RelayError(-1, QStringLiteral("no HTTP response"));
    if (!response.isSuccess())
        throw RelayError(response.status, RelayClient::crewErrorMessage(response.status, response.body));
    co_return RelayClient::decode<CrewCreateResult>(response.body, readCrewCreateResult);
}

// An absent value leaves the key out instead of sending null. A value of 0 is still sent.
void putOptional(nlohmann::json &body, const char *key, const std::optional<int64_t> &value)
{
    if (value)
        body[key] = *value;
}

// An empty text counts as absent. The text is not trimmed, so one made of spaces is sent.
void putNonEmpty(nlohmann::json &body, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body[key] = value->toStdString();
}

}  // namespace

// 401 and 504 have fixed sentences that ignore serverError; the other statuses prefer it. Without
// one, 502 gives "daemon offline" and 500 gives "HTTP 500".
QString RelayClientTeams::spawnFailureMessage(int status, const std::optional<QString> &serverError)
{
    switch (status) {
    case 401:
        return QStringLiteral("Sign in or pair with your phone first, then create a terminal \u2014 this button needs "
                              "an authenticated Vorlix account.");
    case 502:
        return serverError.value_or(QStringLiteral("daemon offline"));
    case 504:
        return QStringLiteral("Timed out waiting for the daemon to respond.");
    default:
        return serverError.value_or(QStringLiteral("HTTP ") + QString::number(status));
    }
}

QString RelayClientTeams::crewFailureMessage(int status, const std::optional<QString> &serverError)
{
    // An absent serverError never equals the text, so a 404 without one goes on to "HTTP 404".
    if (status == 404 && serverError == QStringLiteral("not_found"))
        return kRelayTooOld;
    return spawnFailureMessage(status, serverError);
}

// Words a failure from the raw body, in order: the capability error, then the too-old relay, then
// the status sentences. crewFailureMessage does the last two for callers that already hold the
// error text.
QString RelayClientTeams::crewErrorMessage(int status, const QByteArray &data)
{
    std::optional<QString> serverError;
    // Exceptions are off: a body that is not JSON gives a discarded value, which is not an object,
    // and so ends up at bodyMessage below.
    const auto json = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (json.is_object()) {
        bool wrongType = false;
        const auto error = textMember(json, "error", &wrongType);
        const auto machine = textMember(json, "machineName", &wrongType);
        const auto current = textMember(json, "currentVersion", &wrongType);
        const auto required = textMember(json, "requiredVersion", &wrongType);
        // One member of the wrong type discards all four: {"error": "x", "machineName": 7} is
        // worded from the raw body, not from "x".
        if (!wrongType && error) {
            // Decided by the error text alone, whatever the status. The multi-argument arg() fills
            // the places in one pass, so a "%2" inside a machine name stays as it is.
            if (*error == QLatin1String("daemon_capability_required"))
                return QStringLiteral("Update Vorlix on %1 to use this action (current %2, required %3).")
                    .arg(machine.value_or(QStringLiteral("this computer")), current.value_or(QStringLiteral("unknown")),
                         required.value_or(QStringLiteral("1.1.227")));
            serverError = error;
        }
    }
    // This comes before the 404 test, which dereferences serverError. The body's own text
    // therefore stands in where spawnFailureMessage would otherwise be given nothing.
    if (!serverError)
        serverError = RelayClient::bodyMessage(data, status); // the body as it is, bounded
    if (status == 404 && *serverError == QLatin1String("not_found"))
        return kRelayTooOld;
    return spawnFailureMessage(status, serverError);
}

QCoro::Task<QList<RemoteSessionRow>> RelayClientTeams::fetchCrewSessions(int64_t daemonId) const
{
    const RelayClient self = client();
    // The same switch to the shared session as in teamRequest, so the board request also goes out
    // there, once.
    const RelayClient onShared(self.baseURL(), self.credential(), RelayClient::sharedSession(), self.tokenStore(),
                               self.deviceIDStore());
    RelayRequest request = onShared.authed(
        QStringLiteral("/api/sessions?") + RelayPath::query({{QStringLiteral("daemonId"), QString::number(daemonId)}}),
        "GET");
    if (!request.request.url().isValid())
        throw RelayError(-1, QStringLiteral("bad URL"));
    const RelayResponse response = co_await onShared.sendOnce(std::move(request));
    if (!response.isHttp)
        throw RelayError(-1, QStringLiteral("no HTTP response"));
    if (!response.isSuccess())
        throw RelayError(response.status, crewErrorMessage(response.status, response.body));
    // The rows are parsed aside from the calling thread. The lambda captures nothing and works
    // only on the bytes it is handed.
    auto reading = RelayClient::readAside(response.body, [](const QByteArray &bytes) {
        return RelayClient::decode<QList<RemoteSessionRow>>(
            bytes, [](JsonReader &reader) -> std::optional<QList<RemoteSessionRow>> {
                auto rows = reader.requiredList<RemoteSessionRow>("board", readRemoteSessionRow);
                // Tested before the rows are used, so a board that does not read fails the call
                // instead of passing for an empty one.
                if (!reader.ok())
                    return std::nullopt;
                return QList<RemoteSessionRow>(std::make_move_iterator(rows.begin()),
                                               std::make_move_iterator(rows.end()));
            });
    });
    co_return co_await reading;
}

// Not a coroutine itself: the arguments are copied into the JSON before teamRequest starts, so the
// references need not outlive this call. The other team calls below work the same way.
QCoro::Task<CrewCreateResult> RelayClientTeams::createCrew(std::optional<int64_t> daemonId, const QString &project,
                                                           int64_t workerCount, const QString &model,
                                                           const std::optional<QString> &task,
                                                           const QString &kind) const
{
    // The wire names differ from the parameters: workerCount goes out as "size" and kind as
    // "agent". No range is checked here.
    nlohmann::json body = {{"project", project.toStdString()},
                           {"size", workerCount},
                           {"model", model.toStdString()},
                           {"agent", kind.toStdString()}};
    putNonEmpty(body, "task", task);
    putOptional(body, "daemonId", daemonId);
    return teamRequest(client(), QStringLiteral("/api/crew/create"), std::move(body));
}

QCoro::Task<CrewCreateResult> RelayClientTeams::addCrewWorkers(std::optional<int64_t> daemonId, const QString &crewId,
                                                               int64_t count) const
{
    nlohmann::json body = {{"crewId", crewId.toStdString()}, {"count", count}};
    // Without a daemonId the key is left out, so the request names no Mac.
    putOptional(body, "daemonId", daemonId);
    return teamRequest(client(), QStringLiteral("/api/crew/add-worker"), std::move(body));
}

QCoro::Task<CrewCreateResult> RelayClientTeams::createAgentGroup(int64_t daemonId, int64_t count, const QString &kind,
                                                                 const std::optional<QString> &name) const
{
    // Here kind goes out as "model", whereas createCrew sends it as "agent".
    nlohmann::json body = {{"daemonId", daemonId}, {"count", count}, {"model", kind.toStdString()}};
    putNonEmpty(body, "windowName", name);
    return teamRequest(client(), QStringLiteral("/api/agent-group/create"), std::move(body));
}

QCoro::Task<CrewCreateResult> RelayClientTeams::addToAgentGroup(int64_t daemonId, const QString &windowId,
                                                                const QString &kind, int64_t count) const
{
    // The group is addressed by its window id here, while renaming and closing take a pane id.
    nlohmann::json body = {
        {"daemonId", daemonId}, {"windowId", windowId.toStdString()}, {"model", kind.toStdString()}, {"count", count}};
    return teamRequest(client(), QStringLiteral("/api/agent-group/add"), std::move(body));
}

QCoro::Task<CrewCreateResult> RelayClientTeams::renameAgentGroup(int64_t daemonId, const QString &paneId,
                                                                 const QString &name) const
{
    // Unlike the optional name in createAgentGroup, an empty name is sent as it is.
    nlohmann::json body = {{"daemonId", daemonId}, {"paneId", paneId.toStdString()}, {"name", name.toStdString()}};
    return teamRequest(client(), QStringLiteral("/api/agent-group/rename"), std::move(body));
}

QCoro::Task<CrewCreateResult> RelayClientTeams::renameCrew(int64_t daemonId, const QString &crewId,
                                                           const QString &displayName) const
{
    nlohmann::json body = {
        {"daemonId", daemonId}, {"crewId", crewId.toStdString()}, {"displayName", displayName.toStdString()}};
    return teamRequest(client(), QStringLiteral("/api/crew/rename"), std::move(body));
}

QCoro::Task<CrewCreateResult> RelayClientTeams::closeAgentGroup(int64_t daemonId, const QString &paneId) const
{
    // One pane id is enough to name the group, though the endpoint acts on a window.
    nlohmann::json body = {{"daemonId", daemonId}, {"paneId", paneId.toStdString()}};
    return teamRequest(client(), QStringLiteral("/api/window/kill"), std::move(body));
}

QCoro::Task<QString> RelayClientTeams::spawnPlainTerminal(const std::optional<QString> &windowName,
                                                          std::optional<int64_t> daemonId) const
{
    const RelayClient self = client();
    nlohmann::json body = {{"model", "shell"}, {"solo", true}};
    putNonEmpty(body, "windowName", windowName);
    putOptional(body, "daemonId", daemonId);
    RelayRequest request = self.authed(QStringLiteral("/api/spawn-agent"), "POST", RelayClient::jsonBody(body));
    // Goes through performRequest on the client's own session, unlike the team calls, which use
    // sendOnce on the shared one.
    const RelayResponse response = co_await self.performRequest(std::move(request));
    if (!response.isHttp)
        throw RelayError(-1, QStringLiteral("no HTTP response"));
    // A body that does not read counts as no reply.
    std::optional<bool> ok;
    std::optional<QString> paneId;
    std::optional<QString> serverError;
    if (auto json = JsonReader::parseObject(response.body)) {
        JsonReader reader(*json);
        const bool okValue = reader.requiredBool("ok");
        auto pane = reader.optionalString("paneId");
        auto error = reader.optionalString("error");
        // The values are taken over only when every member read well, so a partly readable body
        // cannot leave ok set.
        if (reader.ok()) {
            ok = okValue;
            paneId = pane;
            serverError = error;
        }
    }
    // Success needs a success status, ok true and a pane id together.
    if (response.isSuccess() && ok.value_or(false) && paneId)
        co_return *paneId;
    // The status can be a success one: a 200 with ok false and no error throws RelayError 200 with
    // "HTTP 200", so the code alone does not tell failure.
    throw RelayError(response.status, spawnFailureMessage(response.status, serverError));
}

QCoro::Task<void> RelayClientTeams::putAgentRoot(const QString &path) const
{
    const RelayClient self = client();
    const QByteArray body = RelayClient::jsonBody({{"agentRoot", path.toStdString()}});
    // The reply is dropped, and the path goes out unchanged, even when empty.
    co_await self.call("PUT", QStringLiteral("/api/account/prefs"), body);
}
