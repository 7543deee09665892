#pragma once

#include "AgentConfigEntry.h"
#include "AttachInfoResult.h"
#include "BackoffSchedule.h"
#include "CancellationToken.h"
#include "ClaudeHistoryStreamEvent.h"
#include "ConnectionState.h"
#include "CrewDisbandResult.h"
#include "EventStream.h"
#include "ImageSendResult.h"
#include "ImageSending.h"
#include "JSONValue.h"
#include "KillResult.h"
#include "PaneCapture.h"
#include "PaneEntry.h"
#include "PingResult.h"
#include "ReplyData.h"
#include "SendResult.h"
#include "ServedModelCatalog.h"
#include "SpawnPlainTerminalResult.h"
#include "SpawnShellResult.h"
#include "StreamExchange.h"
#include "TerminalAttachSession.h"
#include "TmuxSourceListResult.h"
#include "TmuxSourceSetResult.h"
#include "UnaryExchange.h"
#include "WatchEvent.h"
#include "WindowResizeResult.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The client of the local daemon's control socket. Every unary command opens
// a connection of its own (one request line, one reply line); streams and
// terminal-attach sessions own their connections too. Nothing is retried,
// cached or logged.
//
// The client's serial queue is the thread it lives on: requests, streams and
// the reconnecting watch are started there, and their connection events run
// there. Cancellation (CancellationToken) may come from any thread.
//
// Failures: DaemonUnavailable (the daemon cannot be reached), ControlPlaneError
// (refused request, time-out, undecodable reply), ControlSocketError (transport
// failure after the connection was ready), JSONEncodingError (an argument with
// no JSON form) and OperationCancelled.
class ControlPlaneClient : public QObject, public ImageSending {
    Q_OBJECT
public:
    struct LocalRelayStatus {
        std::optional<int64_t> userId;
        bool connected = false;
        QString transportState;
        std::optional<QString> daemonSessionId;
        static std::optional<LocalRelayStatus> read(JsonReader &reader);
    };
    struct EnableAutomationResult {
        bool enabled = false;
        static std::optional<EnableAutomationResult> read(JsonReader &reader);
    };
    struct SelfVouchResult {
        bool approved = false;
        static std::optional<SelfVouchResult> read(JsonReader &reader);
    };
    struct Ack {
        std::optional<bool> ok;
        static std::optional<Ack> read(JsonReader &reader);
    };

    template <typename T>
    using EventDecoder = std::function<std::optional<T>(const nlohmann::json &line, QString *error)>;
    // Waits the given seconds, or less when cancelled.
    using Sleeper = std::function<QCoro::Task<void>(double seconds, CancellationToken cancel)>;

    static constexpr double kStandardRequestTimeout = 10.0;
    static constexpr double kProbeRequestTimeout = 1.5;
    static constexpr double kSelfVouchTimeout = 9.0;

    ControlPlaneClient(QString socketPath, std::optional<QString> token, double requestTimeout,
                       QObject *parent = nullptr);
    // This computer's daemon: the default socket path and the environment's token.
    explicit ControlPlaneClient(double requestTimeout, QObject *parent = nullptr);

    // "daemon/control.sock" under the home folder (VorlixIdentity::resolveHome).
    static QString defaultSocketPath();
    // The CONTROL_TOKEN environment variable (an empty value is a token).
    static std::optional<QString> environmentToken();

    const QString &socketPath() const { return m_socketPath; }
    const std::optional<QString> &token() const { return m_token; }
    double defaultRequestTimeout() const { return m_defaultRequestTimeout; }

    // The published state of the reconnecting pane watch; holders may set it too.
    ConnectionState connectionState() const { return m_connectionState; }
    void setConnectionState(const ConnectionState &state);

    // The generic unary request: the reply's data read into T (a record with
    // `read(JsonReader &)`, JSONValue, or nlohmann::json).
    template <typename T>
    QCoro::Task<T> request(QString zav, JSONValue::Object args = {}, std::optional<double> timeout = {},
                           CancellationToken cancel = {})
    {
        return requestDecoded<T>(std::move(zav), std::move(args), timeout, std::move(cancel), &ReplyData<T>::decode);
    }
    QCoro::Task<nlohmann::json> requestData(QString zav, JSONValue::Object args = {},
                                            std::optional<double> timeout = {}, CancellationToken cancel = {});
    // The reply's data read by `decode`: where a long reply was read and
    // parsed, off this thread, else here.
    template <typename T>
    QCoro::Task<T> requestDecoded(QString zav, JSONValue::Object args, std::optional<double> timeout,
                                  CancellationToken cancel, T (*decode)(const nlohmann::json &))
    {
        auto decoded = std::make_shared<std::optional<T>>();
        UnaryExchange::Decoder away = [decoded, decode](nlohmann::json &&data) {
            const nlohmann::json owned = std::move(data);
            decoded->emplace(decode(owned));
        };
        auto running
            = UnaryExchange::run({m_socketPath, m_token}, std::move(zav), std::move(args),
                                 timeout.value_or(m_defaultRequestTimeout), std::move(cancel), std::move(away));
        const nlohmann::json data = co_await std::move(running);
        if (*decoded)
            co_return std::move(**decoded);
        co_return decode(data);
    }

    // A stream request; it starts now. `decodeEvent` reads one event line.
    template <typename T>
    EventStream<T> rawStream(QString zav, JSONValue::Object args, EventDecoder<T> decodeEvent)
    {
        auto channel = std::make_shared<EventChannel<T>>();
        StreamExchange::Sink sink;
        sink.event = [channel, decodeEvent](const nlohmann::json &line, QString *error) {
            std::optional<T> event = decodeEvent(line, error);
            if (!event)
                return false;
            channel->push(std::move(*event));
            return true;
        };
        sink.end = [channel](std::exception_ptr error) { channel->finish(error); };
        std::shared_ptr<StreamExchange> exchange = StreamExchange::start(m_socketPath, m_token, zav, args, std::move(sink));
        if (exchange) {
            std::weak_ptr<StreamExchange> weak = exchange;
            channel->setOnConsumerStop([weak] {
                if (auto e = weak.lock())
                    e->stopByConsumer();
            });
        }
        return EventStream<T>(channel);
    }

    EventStream<WatchEvent> watch();
    // Pane snapshots that survive daemon restarts; publishes connectionState.
    // It ends only when the consumer stops it, or with the daemon's refusal
    // of the client's token (ControlPlaneError::isUnauthorized).
    EventStream<WatchEvent> watchPanesReconnecting(
        BackoffSchedule backoff = BackoffSchedule::standard(),
        std::function<void(std::optional<QString> daemonSessionId)> onDaemonGeneration = {});
    EventStream<ClaudeHistoryStreamEvent> claudeHistoryStream(QString paneId, int64_t width);

    // For tests: the reconnect wait.
    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }
    static QCoro::Task<void> sleep(double seconds, CancellationToken cancel);

    // Liveness, relay status, tmux source.
    QCoro::Task<PingResult> ping(CancellationToken cancel = {});
    QCoro::Task<LocalRelayStatus> relayStatus(CancellationToken cancel = {});
    QCoro::Task<TmuxSourceListResult> tmuxSourceList(CancellationToken cancel = {});
    QCoro::Task<TmuxSourceSetResult> tmuxSourceSet(QString value, CancellationToken cancel = {});

    // Pane capture, text, keys and answers.
    QCoro::Task<PaneCapture> capture(QString paneId, CancellationToken cancel = {});
    QCoro::Task<SendResult> send(QString paneId, QString text, std::optional<QString> submitKey = {},
                                 std::optional<QUuid> clientRequestId = {}, CancellationToken cancel = {});
    QCoro::Task<void> sendKey(QString paneId, QString key, CancellationToken cancel = {});
    QCoro::Task<void> answer(QString paneId, std::optional<int64_t> choice = {},
                             std::optional<QList<int64_t>> choices = {}, CancellationToken cancel = {});

    // Images and window size.
    QCoro::Task<ImageSendResult> sendImage(QString paneId, QList<ImageAttachment> images, QString text,
                                           CancellationToken cancel = {}) override;
    QCoro::Task<WindowResizeResult> resizeWindow(QString paneId, std::optional<int64_t> cols,
                                                 CancellationToken cancel = {});

    // Pane and team lifecycle.
    QCoro::Task<QString> spawnShell(CancellationToken cancel = {});
    QCoro::Task<QString> spawnPersistentPlainTerminal(std::optional<QString> windowName = {},
                                                      CancellationToken cancel = {});
    QCoro::Task<KillResult> kill(QString paneId, CancellationToken cancel = {});
    QCoro::Task<CrewDisbandResult> disbandCrew(QString project, CancellationToken cancel = {});

    // Automation and self-vouch.
    QCoro::Task<EnableAutomationResult> enableMacOSAutomation(CancellationToken cancel = {});
    QCoro::Task<SelfVouchResult> selfVouch(QString deviceId, QString requestId, int64_t userId, QString deviceName,
                                           CancellationToken cancel = {});

    // Pane list, agent configuration, model catalogue.
    QCoro::Task<std::vector<PaneEntry>> listPanes(CancellationToken cancel = {});
    QCoro::Task<std::vector<AgentConfigEntry>> fetchAgentConfig(CancellationToken cancel = {});
    QCoro::Task<std::optional<ServedModelCatalog>> fetchModelCatalog(CancellationToken cancel = {});

    // Terminal attach and attach-info.
    using OpenLatency = QMap<QString, QString>;
    std::shared_ptr<TerminalAttachSession> terminalAttach(QString paneId, std::optional<int64_t> cols,
                                                          std::optional<int64_t> rows, QString mode, bool force,
                                                          std::optional<int64_t> historyLimit, bool open,
                                                          std::optional<OpenLatency> openLatency,
                                                          std::function<void()> onConnectSent);
    static JSONValue::Object terminalAttachArguments(const QString &paneId, std::optional<int64_t> cols,
                                                     std::optional<int64_t> rows, const QString &mode, bool force,
                                                     std::optional<int64_t> historyLimit, bool open,
                                                     const std::optional<OpenLatency> &openLatency);
    // A finite number written in full in the C locale, without leading white space.
    static std::optional<double> parseNumberText(const QString &text);
    QCoro::Task<AttachInfoResult> attachInfo(std::optional<QString> paneId = {}, CancellationToken cancel = {});

    // The lists held under one key of the reply data.
    static std::vector<PaneEntry> readPaneList(const nlohmann::json &data);
    static std::vector<AgentConfigEntry> readAgentList(const nlohmann::json &data);
    static std::optional<ServedModelCatalog> readCatalog(const nlohmann::json &data);

signals:
    void connectionStateChanged(const ConnectionState &state);

private:
    QString m_socketPath;
    std::optional<QString> m_token;
    double m_defaultRequestTimeout;
    ConnectionState m_connectionState = ConnectionState::idle();
    Sleeper m_sleeper;
};
