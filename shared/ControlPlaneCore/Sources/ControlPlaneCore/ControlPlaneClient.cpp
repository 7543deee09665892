/*
 * Offers the daemon's control commands as coroutines and its event feeds as streams. A command
 * method builds an argument object, passes it with the command's name to a request helper, and
 * returns the decoded reply or throws. watchPanesReconnecting() starts a loop that runs on its
 * own, reopens watch() whenever it ends, forwards the events to a separate channel and publishes
 * the connection state through the client. Terminal attach prepares its arguments here and leaves
 * the rest to a session object. The socket path and token given at construction serve commands and
 * attach sessions alike.
 */
#include "ControlPlaneClient.h"

#include "ControlPlaneError.h"
#include "DaemonUnavailable.h"
#include "OperationCancelled.h"
#include "OutcomeAwaiter.h"
#include "RecordJson.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

JSONValue::Object object(std::initializer_list<std::pair<const QString, JSONValue>> members)
{
    return JSONValue::Object(members);
}

}  // namespace

// The user id and the daemon's session id may be missing without failing the read. The
// reconnecting watch hands the session id to its caller's callback, so that callback must accept
// an empty optional.
std::optional<ControlPlaneClient::LocalRelayStatus> ControlPlaneClient::LocalRelayStatus::read(JsonReader &reader)
{
    LocalRelayStatus s;
    s.userId = reader.optionalInt("userId");
    s.connected = reader.requiredBool("connected");
    s.transportState = reader.requiredString("transportState");
    s.daemonSessionId = reader.optionalString("daemonSessionId");
    if (!reader.ok())
        return std::nullopt;
    return s;
}

std::optional<ControlPlaneClient::EnableAutomationResult> ControlPlaneClient::EnableAutomationResult::read(JsonReader &reader)
{
    EnableAutomationResult r;
    r.enabled = reader.requiredBool("enabled");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ControlPlaneClient::SelfVouchResult> ControlPlaneClient::SelfVouchResult::read(JsonReader &reader)
{
    SelfVouchResult r;
    r.approved = reader.requiredBool("approved");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

// The flag may be missing without failing the read. sendKey() awaits this type just for completion
// or an exception and does not look at the value.
std::optional<ControlPlaneClient::Ack> ControlPlaneClient::Ack::read(JsonReader &reader)
{
    Ack a;
    a.ok = reader.optionalBool("ok");
    if (!reader.ok())
        return std::nullopt;
    return a;
}

// The timeout applies to each request that brings none of its own. m_sleeper is the wait between
// reconnects, and a watch loop takes it as an argument when it starts.
ControlPlaneClient::ControlPlaneClient(QString socketPath, std::optional<QString> token, double requestTimeout,
                                       QObject *parent)
    : QObject(parent),
      m_socketPath(std::move(socketPath)),
      m_token(std::move(token)),
      m_defaultRequestTimeout(requestTimeout),
      m_sleeper(&ControlPlaneClient::sleep)
{
}

ControlPlaneClient::ControlPlaneClient(double requestTimeout, QObject *parent)
    : ControlPlaneClient(defaultSocketPath(), environmentToken(), requestTimeout, parent)
{
}

std::optional<QString> ControlPlaneClient::environmentToken()
{
    // Set but empty still counts as set and gives an empty token; an unset variable gives no token
    // at all.
    if (!qEnvironmentVariableIsSet("CONTROL_TOKEN"))
        return std::nullopt;
    return qEnvironmentVariable("CONTROL_TOKEN");
}

void ControlPlaneClient::setConnectionState(const ConnectionState &state)
{
    // Stored before the signal, so a slot that asks the client for its state sees the new one. The
    // signal goes out even when the state is unchanged, so callers that want no repeats must
    // compare first.
    m_connectionState = state;
    emit connectionStateChanged(state);
}

QCoro::Task<nlohmann::json> ControlPlaneClient::requestData(QString zav, JSONValue::Object args,
                                                            std::optional<double> timeout, CancellationToken cancel)
{
    return UnaryExchange::run({m_socketPath, m_token}, std::move(zav), std::move(args),
                              timeout.value_or(m_defaultRequestTimeout), std::move(cancel));
}

// The timer and the cancel callback resume the same guard, and whichever comes first ends the
// wait. The outcome is dropped, so a caller cannot tell a cancelled sleep from a full one and must
// check the token itself, as the watch loop does at the top of each round.
QCoro::Task<void> ControlPlaneClient::sleep(double seconds, CancellationToken cancel)
{
    // Written as a negated comparison so that NaN returns at once too; seconds <= 0 would let it
    // through.
    if (cancel.isCancelled() || !(seconds > 0))
        co_return;
    auto guard = std::make_shared<ResumeOnce<bool>>();
    // Owns the timer and scopes its connection, so both go when the coroutine frame does.
    std::unique_ptr<QObject> context(new QObject);
    auto *timer = new QTimer(context.get());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context.get(), [guard] { guard->resume(true); });
    quint64 registration = 0;
    co_await OutcomeAwaiter<bool>(guard, context.get(), [&] {
        // Capped to stay within int: 3,000,000 seconds would be 3e9 ms, beyond the int maximum of
        // about 2.1e9, and becomes 2e9 ms, roughly 23 days.
        timer->start(int(std::min(seconds * 1000.0, 2.0e9)));
        registration = cancel.onCancel([guard] { guard->resume(false); });
    });
    // Without this a long-lived token would gather one callback per sleep. If the token was
    // already cancelled at registration, the id is 0 and the call does nothing.
    cancel.removeCallback(registration);
}

// --- Streams ---------------------------------------------------------------

EventStream<WatchEvent> ControlPlaneClient::watch()
{
    return rawStream<WatchEvent>(QStringLiteral("watch"), {}, &WatchEvent::fromEventLine);
}

EventStream<ClaudeHistoryStreamEvent> ControlPlaneClient::claudeHistoryStream(QString paneId, int64_t width)
{
    // The width is raised to at least 1, so 0 or a negative width is sent as 1.
    return rawStream<ClaudeHistoryStreamEvent>(
        QStringLiteral("claude-history"),
        object({{QStringLiteral("paneId"), paneId}, {QStringLiteral("width"), std::max<int64_t>(width, 1)}}),
        [](const nlohmann::json &line, QString *error) { return ClaudeHistoryStreamEvent::fromJson(line, error); });
}

namespace {

// Each round may ask for the daemon's session id, then opens a watch, forwards events until it
// ends or fails, waits and starts over. The loop ends when it is cancelled, when the client is
// gone or when the daemon refuses the token. Parameters are taken by value because the coroutine
// outlives the call that started it. The client can be destroyed during any co_await, so the
// QPointer is tested again before its next use.
QCoro::Task<void> reconnectingWatchLoop(QPointer<ControlPlaneClient> client,
                                        std::shared_ptr<EventChannel<WatchEvent>> output, BackoffSchedule backoff,
                                        std::function<void(std::optional<QString>)> onDaemonGeneration,
                                        CancellationToken cancel, ControlPlaneClient::Sleeper sleeper)
{
    // The channel is finished even when the client is gone; otherwise the consumer would wait for
    // events that cannot come.
    auto stop = [&] {
        if (client)
            client->setConnectionState(ConnectionState::idle());
        output->finish();
    };
    if (!client) {
        output->finish();
        co_return;
    }
    client->setConnectionState(ConnectionState::connecting());
    int failures = 0;
    for (;;) {
        if (cancel.isCancelled() || !client) {
            stop();
            co_return;
        }
        if (onDaemonGeneration) {
            // Errors are dropped, cancellation included, which is why the token is checked right
            // after. An unreachable daemon shows up again in the watch below.
            try {
                const auto status = co_await client->relayStatus(cancel);
                onDaemonGeneration(status.daemonSessionId);
            } catch (...) {
            }
            if (!client || cancel.isCancelled()) {
                stop();
                co_return;
            }
        }

        std::exception_ptr failure;
        bool cancelled = false;
        {
            // The inner scope destroys the stream before the backoff wait, so an ended watch is
            // not held while the loop sleeps.
            EventStream<WatchEvent> watch = client->watch();
            try {
                for (;;) {
                    std::optional<WatchEvent> event = co_await watch.next(cancel);
                    // The stream ended without an error. This counts as a failure further down and
                    // leads to a retry as well.
                    if (!event)
                        break;
                    if (!client) {
                        cancelled = true;
                        break;
                    }
                    // Connected is published on the first event of a watch, not on opening it.
                    // Later events find the state already set and emit no signal.
                    if (failures > 0 || !(client->connectionState() == ConnectionState::connected()))
                        client->setConnectionState(ConnectionState::connected());
                    // An event clears the count, so a watch that delivered something and then
                    // dropped is retried after the base delay again.
                    failures = 0;
                    output->push(std::move(*event));
                }
            } catch (const OperationCancelled &) {
                cancelled = true;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (cancelled || !client) {
            stop();
            co_return;
        }
        // Rethrown just to sort it by type: an unavailable daemon changes the published state and
        // is retried, a refused token ends the stream with the error, and anything else is
        // retried.
        if (failure) {
            bool refused = false;
            try {
                std::rethrow_exception(failure);
            } catch (const DaemonUnavailable &) {
                client->setConnectionState(ConnectionState::unavailable());
            } catch (const ControlPlaneError &error) {
                refused = error.isUnauthorized();
            } catch (...) {
            }
            if (refused) {
                // The client's token never changes: every retry would be refused too.
                output->finish(failure);
                co_return;
            }
        }
        if (cancel.isCancelled()) {
            stop();
            co_return;
        }
        ++failures;
        // Unavailable is kept until an event arrives, even if a later round fails in some other
        // way.
        if (!(client->connectionState() == ConnectionState::unavailable()))
            client->setConnectionState(ConnectionState::reconnecting(failures));
        // The count is at least 1 here and the schedule starts at 0. With a base of 0.5 and a cap
        // of 8 the waits are 0.5, 1, 2, 4 and then 8 seconds. A cancelled wait returns early and
        // the check at the top of the loop ends it.
        co_await sleeper(backoff.delay(failures - 1), cancel);
    }
}

}  // namespace

EventStream<WatchEvent> ControlPlaneClient::watchPanesReconnecting(
    BackoffSchedule backoff, std::function<void(std::optional<QString>)> onDaemonGeneration)
{
    auto output = std::make_shared<EventChannel<WatchEvent>>();
    CancellationToken cancel;
    // The captured copy shares its state with the token given to the loop, so a consumer that
    // stops reading also ends the loop.
    output->setOnConsumerStop([cancel] { cancel.cancel(); });
    // The loop runs on by itself until the consumer stops the stream.
    reconnectingWatchLoop(QPointer<ControlPlaneClient>(this), output, backoff, std::move(onDaemonGeneration), cancel,
                          m_sleeper);
    return EventStream<WatchEvent>(output);
}

// --- Unary commands ----------------------------------------------------------

QCoro::Task<PingResult> ControlPlaneClient::ping(CancellationToken cancel)
{
    return request<PingResult>(QStringLiteral("ping"), {}, std::nullopt, std::move(cancel));
}

QCoro::Task<ControlPlaneClient::LocalRelayStatus> ControlPlaneClient::relayStatus(CancellationToken cancel)
{
    return request<LocalRelayStatus>(QStringLiteral("relay-status"), {}, std::nullopt, std::move(cancel));
}

QCoro::Task<TmuxSourceListResult> ControlPlaneClient::tmuxSourceList(CancellationToken cancel)
{
    return request<TmuxSourceListResult>(QStringLiteral("tmux-source-list"), {}, std::nullopt, std::move(cancel));
}

QCoro::Task<TmuxSourceSetResult> ControlPlaneClient::tmuxSourceSet(QString value, CancellationToken cancel)
{
    return request<TmuxSourceSetResult>(QStringLiteral("tmux-source-set"), object({{QStringLiteral("value"), value}}),
                                        std::nullopt, std::move(cancel));
}

QCoro::Task<PaneCapture> ControlPlaneClient::capture(QString paneId, CancellationToken cancel)
{
    return request<PaneCapture>(QStringLiteral("capture"), object({{QStringLiteral("paneId"), paneId}}), std::nullopt,
                                std::move(cancel));
}

QCoro::Task<SendResult> ControlPlaneClient::send(QString paneId, QString text, std::optional<QString> submitKey,
                                                 std::optional<QUuid> clientRequestId, CancellationToken cancel)
{
    JSONValue::Object args = object({{QStringLiteral("paneId"), paneId}, {QStringLiteral("text"), text}});
    // Unset options are left out of the arguments instead of being sent as null.
    if (submitKey)
        args[QStringLiteral("submitKey")] = *submitKey;
    // QUuid writes lower-case hex in braces by default; the id is sent in upper case without them.
    if (clientRequestId)
        args[QStringLiteral("clientRequestId")] = clientRequestId->toString(QUuid::WithoutBraces).toUpper();
    return request<SendResult>(QStringLiteral("send"), std::move(args), std::nullopt, std::move(cancel));
}

QCoro::Task<void> ControlPlaneClient::sendKey(QString paneId, QString key, CancellationToken cancel)
{
    JSONValue::Object args = object({{QStringLiteral("paneId"), paneId}, {QStringLiteral("key"), key}});
    co_await request<Ack>(QStringLiteral("send-key"), std::move(args), std::nullopt, std::move(cancel));
}

// A single choice and a list are each sent when given, and an empty list still goes out as an
// empty array. The reply is decoded as a plain JSONValue and dropped, so its shape does not matter
// here.
QCoro::Task<void> ControlPlaneClient::answer(QString paneId, std::optional<int64_t> choice,
                                             std::optional<QList<int64_t>> choices, CancellationToken cancel)
{
    JSONValue::Object args = object({{QStringLiteral("paneId"), paneId}});
    if (choice)
        args[QStringLiteral("choice")] = *choice;
    if (choices) {
        JSONValue::Array list;
        for (int64_t c : *choices)
            list.emplace_back(c);
        args[QStringLiteral("choices")] = std::move(list);
    }
    co_await request<JSONValue>(QStringLiteral("answer"), std::move(args), std::nullopt, std::move(cancel));
}

QCoro::Task<ImageSendResult> ControlPlaneClient::sendImage(QString paneId, QList<ImageAttachment> images, QString text,
                                                           CancellationToken cancel)
{
    // Keeps the caller's order. The image data is passed on as it stands, so it must already be
    // base64 text.
    JSONValue::Array list;
    for (const ImageAttachment &image : images)
        list.emplace_back(object({{QStringLiteral("base64"), image.base64}, {QStringLiteral("ext"), image.ext}}));
    return request<ImageSendResult>(QStringLiteral("send-image"),
                                    object({{QStringLiteral("paneId"), paneId},
                                            {QStringLiteral("images"), std::move(list)},
                                            {QStringLiteral("text"), text}}),
                                    std::nullopt, std::move(cancel));
}

QCoro::Task<WindowResizeResult> ControlPlaneClient::resizeWindow(QString paneId, std::optional<int64_t> cols,
                                                                 CancellationToken cancel)
{
    JSONValue::Object args = object({{QStringLiteral("paneId"), paneId}});
    // A column count selects manual mode: 120 sends mode "manual" with cols 120. Without one the
    // mode is "auto" and no cols key is sent.
    if (cols) {
        args[QStringLiteral("mode")] = QStringLiteral("manual");
        args[QStringLiteral("cols")] = *cols;
    } else {
        args[QStringLiteral("mode")] = QStringLiteral("auto");
    }
    return request<WindowResizeResult>(QStringLiteral("resize-window"), std::move(args), std::nullopt,
                                       std::move(cancel));
}

QCoro::Task<QString> ControlPlaneClient::spawnShell(CancellationToken cancel)
{
    const SpawnShellResult result =
        co_await request<SpawnShellResult>(QStringLiteral("spawn-shell"), {}, std::nullopt, std::move(cancel));
    // Both conditions are needed: a reply may decode well and still lack the pane id, which is
    // dereferenced below.
    if (!result.ok || !result.paneId)
        throw ControlPlaneError::requestFailed(QStringLiteral("spawn-shell returned no paneId"));
    co_return *result.paneId;
}

QCoro::Task<QString> ControlPlaneClient::spawnPersistentPlainTerminal(std::optional<QString> windowName,
                                                                      CancellationToken cancel)
{
    JSONValue::Object args;
    // An empty name is treated like none, so the key is left out.
    if (windowName && !windowName->isEmpty())
        args[QStringLiteral("windowName")] = *windowName;
    const SpawnPlainTerminalResult result = co_await request<SpawnPlainTerminalResult>(
        QStringLiteral("spawn-plain-terminal"), std::move(args), std::nullopt, std::move(cancel));
    if (!result.ok || !result.paneId)
        throw ControlPlaneError::requestFailed(QStringLiteral("spawn-plain-terminal returned no paneId"));
    co_return *result.paneId;
}

QCoro::Task<KillResult> ControlPlaneClient::kill(QString paneId, CancellationToken cancel)
{
    return request<KillResult>(QStringLiteral("kill"), object({{QStringLiteral("paneId"), paneId}}), std::nullopt,
                               std::move(cancel));
}

QCoro::Task<CrewDisbandResult> ControlPlaneClient::disbandCrew(QString project, CancellationToken cancel)
{
    // The "crew" command is shared with fetchModelCatalog(); the action value tells the two apart.
    return request<CrewDisbandResult>(
        QStringLiteral("crew"),
        object({{QStringLiteral("action"), QStringLiteral("disband")}, {QStringLiteral("project"), project}}),
        std::nullopt, std::move(cancel));
}

QCoro::Task<ControlPlaneClient::EnableAutomationResult> ControlPlaneClient::enableMacOSAutomation(CancellationToken cancel)
{
    return request<EnableAutomationResult>(QStringLiteral("enable-macos-automation"), {}, std::nullopt,
                                           std::move(cancel));
}

QCoro::Task<ControlPlaneClient::SelfVouchResult> ControlPlaneClient::selfVouch(QString deviceId, QString requestId,
                                                                               int64_t userId, QString deviceName,
                                                                               CancellationToken cancel)
{
    // The one command here with a timeout of its own instead of the client's default.
    return request<SelfVouchResult>(QStringLiteral("self-vouch"),
                                    object({{QStringLiteral("deviceId"), deviceId},
                                            {QStringLiteral("requestId"), requestId},
                                            {QStringLiteral("userId"), userId},
                                            {QStringLiteral("deviceName"), deviceName}}),
                                    kSelfVouchTimeout, std::move(cancel));
}

// Decoder that listPanes() passes to requestDecoded(). A failure is thrown as a protocol error
// carrying the reader's text, so the caller gets a list, possibly empty, or an exception.
std::vector<PaneEntry> ControlPlaneClient::readPaneList(const nlohmann::json &data)
{
    JsonReader reader(data, JsonReader::Mode::Strict, QStringLiteral("data"));
    std::optional<std::vector<PaneEntry>> panes;
    // The reader can already have failed on the value itself, in which case no field is asked for
    // and its first error is the one reported.
    if (reader.ok())
        panes = RecordJson::requiredList<PaneEntry>(reader, "panes");
    if (!panes || !reader.ok())
        throw ControlPlaneError::protocolError(reader.error());
    return std::move(*panes);
}

std::vector<AgentConfigEntry> ControlPlaneClient::readAgentList(const nlohmann::json &data)
{
    JsonReader reader(data, JsonReader::Mode::Strict, QStringLiteral("data"));
    std::optional<std::vector<AgentConfigEntry>> agents;
    if (reader.ok())
        agents = RecordJson::requiredList<AgentConfigEntry>(reader, "agents");
    if (!agents || !reader.ok())
        throw ControlPlaneError::protocolError(reader.error());
    return std::move(*agents);
}

// Unlike the two list decoders, a missing catalog is a valid answer and returns an empty optional;
// a malformed one throws.
std::optional<ServedModelCatalog> ControlPlaneClient::readCatalog(const nlohmann::json &data)
{
    JsonReader reader(data, JsonReader::Mode::Strict, QStringLiteral("data"));
    std::optional<ServedModelCatalog> catalog;
    if (reader.ok())
        catalog = RecordJson::optionalRecord<ServedModelCatalog>(reader, "catalog");
    if (!reader.ok())
        throw ControlPlaneError::protocolError(reader.error());
    return catalog;
}

QCoro::Task<std::vector<PaneEntry>> ControlPlaneClient::listPanes(CancellationToken cancel)
{
    auto listing = requestDecoded(QStringLiteral("list-panes"), {}, std::nullopt, std::move(cancel), &readPaneList);
    co_return co_await std::move(listing);
}

QCoro::Task<std::vector<AgentConfigEntry>> ControlPlaneClient::fetchAgentConfig(CancellationToken cancel)
{
    auto fetching
        = requestDecoded(QStringLiteral("get-agent-config"), {}, std::nullopt, std::move(cancel), &readAgentList);
    co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<ServedModelCatalog>> ControlPlaneClient::fetchModelCatalog(CancellationToken cancel)
{
    JSONValue::Object args = object({{QStringLiteral("action"), QStringLiteral("models")}});
    auto fetching
        = requestDecoded(QStringLiteral("crew"), std::move(args), std::nullopt, std::move(cancel), &readCatalog);
    co_return co_await std::move(fetching);
}

// --- Terminal attach ---------------------------------------------------------

std::optional<double> ControlPlaneClient::parseNumberText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space, so " 5" would pass the whole-text test below. These six
    // characters are the ones it skips in the C locale.
    const QChar first = text.at(0);
    if (first == QLatin1Char(' ') || first == QLatin1Char('\t') || first == QLatin1Char('\n') ||
        first == QLatin1Char('\v') || first == QLatin1Char('\f') || first == QLatin1Char('\r'))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    // Fixes the decimal point as "." whatever locale the program runs in. It is created once, on
    // first use, and kept for the life of the process.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The whole text must be used up: "12.5" gives 12.5, while "12.5ms" and "5 " give nothing.
    // Hexadecimal such as "0x10" is accepted, as 16.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    // "nan" and "inf" parse, but have no JSON form: the report would not encode.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

JSONValue::Object ControlPlaneClient::terminalAttachArguments(const QString &paneId, std::optional<int64_t> cols,
                                                              std::optional<int64_t> rows, const QString &mode,
                                                              bool force, std::optional<int64_t> historyLimit,
                                                              bool open, const std::optional<OpenLatency> &openLatency)
{
    JSONValue::Object args = object({{QStringLiteral("paneId"), paneId},
                                     {QStringLiteral("mode"), mode},
                                     {QStringLiteral("force"), force},
                                     {QStringLiteral("open"), open}});
    // Sizes and history limit are left out when unset, whereas mode, force and open are always
    // sent.
    if (cols)
        args[QStringLiteral("cols")] = *cols;
    if (rows)
        args[QStringLiteral("rows")] = *rows;
    if (historyLimit)
        args[QStringLiteral("historyLimit")] = *historyLimit;
    // Copies the caller's text entries, then renames two of them. For example, tapAtMonotonicMs
    // "1500" and openReason "tap" become clientTapAtMonotonicMs 1500, now a number, and reason
    // "tap"; other entries stay as text.
    if (openLatency) {
        JSONValue::Object report;
        for (auto it = openLatency->constBegin(); it != openLatency->constEnd(); ++it)
            report[it.key()] = it.value();
        const QString tapKey = QStringLiteral("tapAtMonotonicMs");
        const QString clientKey = QStringLiteral("clientTapAtMonotonicMs");
        std::optional<double> tap;
        if (!openLatency->isEmpty() && openLatency->contains(tapKey))
            tap = parseNumberText(openLatency->value(tapKey));
        // The client key comes from the parsed tap time alone. If that is missing or not a number,
        // a value the caller stored under the client key is removed as well.
        if (tap)
            report[clientKey] = *tap;
        else
            report.erase(clientKey);
        report.erase(tapKey);
        const QString reasonKey = QStringLiteral("openReason");
        // The same rule holds for the reason: openReason replaces a "reason" entry from the
        // caller, and without openReason that entry is dropped.
        if (openLatency->contains(reasonKey))
            report[QStringLiteral("reason")] = openLatency->value(reasonKey);
        else
            report.erase(QStringLiteral("reason"));
        report.erase(reasonKey);
        args[QStringLiteral("openLatency")] = std::move(report);
    }
    return args;
}

std::shared_ptr<TerminalAttachSession> ControlPlaneClient::terminalAttach(
    QString paneId, std::optional<int64_t> cols, std::optional<int64_t> rows, QString mode, bool force,
    std::optional<int64_t> historyLimit, bool open, std::optional<OpenLatency> openLatency,
    std::function<void()> onConnectSent)
{
    return TerminalAttachSession::create(
        m_socketPath, m_token,
        terminalAttachArguments(paneId, cols, rows, mode, force, historyLimit, open, openLatency),
        std::move(onConnectSent));
}

QCoro::Task<AttachInfoResult> ControlPlaneClient::attachInfo(std::optional<QString> paneId, CancellationToken cancel)
{
    JSONValue::Object args;
    // Without a pane id the request goes out with no arguments.
    if (paneId)
        args[QStringLiteral("paneId")] = *paneId;
    const AttachInfoResult result =
        co_await request<AttachInfoResult>(QStringLiteral("attach-info"), std::move(args), std::nullopt, std::move(cancel));
    // A decoded reply with ok false becomes an exception, so a returned result has ok set.
    if (!result.ok)
        throw ControlPlaneError::requestFailed(QStringLiteral("attach-info failed"));
    co_return result;
}

QString ControlPlaneClient::defaultSocketPath()
{
    // The constructor that takes no path stores this once, so an existing client keeps its path if
    // the home directory later resolves differently.
    return VorlixIdentity::resolveHome() + QStringLiteral("/daemon/control.sock");
}
