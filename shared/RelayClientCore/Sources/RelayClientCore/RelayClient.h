#pragma once

#include "EnrollmentWireResult.h"
#include "RelayDecodingError.h"
#include "RelayDeviceApproval.h"
#include "RelayDeviceIDStore.h"
#include "RelayError.h"
#include "RelayRequest.h"
#include "RelayResponse.h"
#include "RelayUserTokenStore.h"
#include "RelayEndpointRecords.h"

#include <Platform/WorkAside.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoroTask>

class MachineName;

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QNetworkAccessManager;
struct RelayPairInit;
struct RelayPairCode;
struct RelayDaemonIdentity;

// The relay's HTTPS client for one base URL and one credential. Cheap to build
// and to copy (copies share one state); holds no connection, timer or cache:
// the stored account token is read afresh for every request.
//
// Every operation is a coroutine that returns its record or throws:
// RelayError for a refused reply (and for a reply that is not HTTP),
// RelayTransportError for no reply at all, RelayDecodingError for a successful
// reply that does not read. Operations run on the calling thread's event loop;
// keep the client alive until the awaited call ends.
//
// Relay calls outside this package (health, pane endpoints, pair-QR, release
// catalog, ...) use the same building blocks: authed() + performRequest() (or
// sendOnce()) + assertOK(), or the call() shortcut that chains them, so every
// relay request shares one bearer rule, time-out and error wording. Values put
// into paths or queries go through RelayPath.
//
// In coroutines, start an awaited call into a named task first
// (`auto sending = self.performRequest(request); auto reply = co_await sending;`)
// and never co_await inside "?:": GCC 12 can destroy the temporaries of a
// co_await expression twice.
class RelayClient {
public:
    // How the client authenticates.
    struct Credential {
        enum class Kind { Token, Keychain };
        Kind kind = Kind::Keychain;
        QString token;  // Token only; the empty text is still a token

        // Exactly this token (e.g. the daemon's); such clients never re-enrol.
        static Credential withToken(const QString &token) { return {Kind::Token, token}; }
        // Whatever the token store holds at each request (the signed-in account).
        static Credential keychain() { return {Kind::Keychain, {}}; }
        bool isToken() const { return kind == Kind::Token; }
        bool operator==(const Credential &) const = default;
    };

    // The signed-in account.
    struct Account {
        int64_t id = 0;
        QString displayName;
        std::optional<QString> email;
        std::optional<RelayDeviceApproval> deviceApproval;  // absent from sign-in and me()
        bool operator==(const Account &) const = default;
    };

    static constexpr int requestTimeoutMs = 60000;

    // No I/O. A null session means the calling thread's shared one; null
    // stores mean the account token file and the keychain device id; a null
    // machine name means the system's (hostnamed), sent when enrolling.
    RelayClient(QUrl baseURL, Credential credential, QNetworkAccessManager *session = nullptr,
                std::shared_ptr<RelayUserTokenStore> tokenStore = nullptr,
                std::shared_ptr<RelayDeviceIDStore> deviceIDStore = nullptr,
                std::shared_ptr<MachineName> machineName = nullptr);

    const QUrl &baseURL() const;
    const Credential &credential() const;
    QNetworkAccessManager *session() const;
    const std::shared_ptr<RelayUserTokenStore> &tokenStore() const;
    const std::shared_ptr<RelayDeviceIDStore> &deviceIDStore() const;
    const std::shared_ptr<MachineName> &machineName() const;

    // The token this client sends: the given one, or the stored one.
    std::optional<QString> bearer() const;
    // Token credential: always; keychain: a token is stored. No expiry check.
    bool isAuthenticated() const;

    // Set by the task feed when the relay cut the list short.
    bool lastTasksFeedTruncated() const;
    void setLastTasksFeedTruncated(bool truncated) const;

    // The calling thread's shared network access manager (created on first use).
    static QNetworkAccessManager *sharedSession();
    // The process-wide one kept for the relay terminal's WebSocket (main thread,
    // with its own cookie jar), created on first use.
    static QNetworkAccessManager *terminalSession();

    // ---- request pipeline ----------------------------------------------------

    // Builds a request: `path` (starting with "/", relative to the base URL,
    // keeping the base's own path prefix) optionally followed by "?" and an
    // already encoded query; 60 s time-out; "Content-Type: application/json"
    // when there is a body; "Authorization: Bearer <token>" when there is a
    // bearer. Never fails.
    RelayRequest authed(const QString &path, const QByteArray &method,
                        const std::optional<QByteArray> &body = std::nullopt) const;

    // Sends the request. A 403 {"error":"device_not_approved"} to a keychain
    // client (unless its "status" is "pending" or "denied") re-enrols this
    // device once and resends once with the stored token. Throws
    // RelayTransportError, and enrolment's errors.
    QCoro::Task<RelayResponse> performRequest(RelayRequest request, bool retried = false) const;

    // Sends once, without the re-enrolment retry.
    QCoro::Task<RelayResponse> sendOnce(RelayRequest request) const;
    // The same, reporting the bytes of the body sent so far and the total
    // (-1 or 0 when unknown), on the thread that sends.
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
    QCoro::Task<RelayResponse> sendOnce(RelayRequest request, UploadProgress onUploadProgress) const;

    // The "Authorization" value for a token: "Bearer " + the token without
    // surrounding white space. Absent when a control character (a line break,
    // say) remains inside, so a token can never add or end headers. Every
    // request that carries a bearer token sets it through this.
    static std::optional<QByteArray> authorizationValue(const QString &token);

    // Returns for an HTTP 2xx reply; throws RelayError otherwise.
    static void assertOK(const RelayResponse &response);

    // authed + performRequest (or sendOnce when `reenrol` is false) + assertOK;
    // returns the body.
    QCoro::Task<QByteArray> call(const QByteArray &method, const QString &path,
                                 std::optional<QByteArray> body = std::nullopt, bool reenrol = true) const;

    // The shared reply decoder: the body as a JSON object read strictly by
    // `read`; throws RelayDecodingError when it does not read.
    template <typename T>
    static T decode(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read);
    static nlohmann::json decodeObject(const QByteArray &body);  // throws RelayDecodingError

    // Reads a reply body with `read` (a decode above, say): a body larger
    // than `readInlineBytes` on a worker thread, so the thread that awaits
    // the reply (the GUI thread) never stalls on a large one. What `read`
    // throws is thrown here.
    static constexpr qsizetype readInlineBytes = 256 * 1024;
    template <typename Read>
    static auto readAside(QByteArray body, Read read) -> QCoro::Task<std::invoke_result_t<Read, const QByteArray &>>;

    // A reply body as a message for the user: its UTF-8 text as it is (views
    // show it as plain text), cut to a readable length, or "HTTP <status>" when
    // it is not valid UTF-8.
    static QString bodyMessage(const QByteArray &body, int status);
    static constexpr int maxBodyMessageLength = 300;

    // Compact JSON bytes of a body.
    static QByteArray jsonBody(const nlohmann::json &value);

    // ---- local sign-out ------------------------------------------------------

    // Forgets recent pending enrolments and clears the stored token. No network.
    void logout() const;

    // ---- credentials and enrolment -------------------------------------------

    // This device's id in the keychain-backed store; none while it cannot be
    // read (see KeychainRelayDeviceIDStore).
    static std::optional<QString> stableDeviceID();

    // Enrols this device (single flight per base URL, device and token; recent
    // pending answers reused when `reuseRecentPending`; the relay's rate limit
    // kept in user defaults). Keychain clients store the token it issues.
    // Throws DeviceIDUnavailable, sending nothing, while the id cannot be read.
    QCoro::Task<RelayDeviceApproval> enrollCurrentDevice(bool reuseRecentPending, QDateTime now) const;
    // GET /api/devices/status, sent once.
    QCoro::Task<RelayDeviceApproval> currentDeviceApproval() const;

    // ---- account authentication ----------------------------------------------

    QCoro::Task<Account> login(const QString &username, const QString &password) const;
    QCoro::Task<Account> registerPublic(const QString &email, const QString &password,
                                        const QString &confirmPassword) const;
    QCoro::Task<Account> signInWithApple(const QString &identityToken, const std::optional<QString> &appleUserId,
                                         const std::optional<QString> &email,
                                         const std::optional<QString> &fullName) const;
    QCoro::Task<Account> signInWithGoogle(const QString &idToken) const;
    QCoro::Task<Account> me() const;

    // ---- Mac registration and recovery ---------------------------------------

    // Throws RelayMacReplacementRequired when the relay lists Macs to replace.
    QCoro::Task<RelayPairInit> pairInit(const QString &machineUUID) const;
    // Returns the new daemon token.
    QCoro::Task<QString> replaceMac(int64_t oldDaemonID, const QString &machineUUID, const QString &machineName,
                                    const std::optional<QString> &password) const;
    QCoro::Task<RelayPairCode> pairCodeInit() const;
    QCoro::Task<RelayDaemonIdentity> daemonIdentity() const;
    QCoro::Task<void> requestDeviceRecovery() const;
    // Returns the reply's "readyAt".
    QCoro::Task<int64_t> confirmDeviceRecovery(const QString &code) const;
    QCoro::Task<void> completeDeviceRecovery() const;

    // ==== Endpoint operations ===================================================
    // Devices, Macs, ports and tunnels, agent teams, Inbox, history, tasks and
    // routing, implemented in RelayClient<Group>.cpp. Every id, slug or token
    // placed in a path is one encoded segment; query values are encoded.

    // ---- device approvals (RelayClientDevices.cpp) ----
    QCoro::Task<QList<DeviceApprovalPendingRequest>> fetchPendingDeviceApprovals() const;
    QCoro::Task<void> approveDeviceRequest(const QString &requestId) const;
    QCoro::Task<void> denyDeviceRequest(const QString &requestId) const;
    QCoro::Task<QList<UserDevice>> fetchUserDevices() const;
    QCoro::Task<void> revokeDevice(const QString &deviceId) const;

    // ---- Macs, ports and tunnels (RelayClientMacs.cpp) ----
    QCoro::Task<QList<RelayDaemon>> fetchDaemons() const;
    // Per-Mac calls refuse an id below 1 (an unreadable id reads as 0).
    QCoro::Task<DaemonPortsResponse> fetchDaemonPorts(int64_t daemonId) const;
    QCoro::Task<void> pinLocalServerPort(int64_t daemonId, int64_t port, const QString &label) const;
    QCoro::Task<TunnelEntry> openTunnel(int64_t daemonId, int64_t localPort) const;
    QCoro::Task<void> closeTunnel(const QString &slug) const;
    QCoro::Task<QList<TunnelEntry>> listTunnels() const;

    // ---- another Mac's agent teams and session board (RelayClientTeams.cpp) ----
    using RemoteSessionRow = ::RemoteSessionRow;
    using CrewCreateResult = ::CrewCreateResult;
    QCoro::Task<QList<RemoteSessionRow>> fetchCrewSessions(int64_t daemonId) const;
    QCoro::Task<CrewCreateResult> createCrew(std::optional<int64_t> daemonId, const QString &project,
                                             int64_t workerCount, const QString &model,
                                             const std::optional<QString> &task, const QString &kind) const;
    QCoro::Task<CrewCreateResult> addCrewWorkers(std::optional<int64_t> daemonId, const QString &crewId,
                                                 int64_t count) const;
    QCoro::Task<CrewCreateResult> createAgentGroup(int64_t daemonId, int64_t count, const QString &kind,
                                                   const std::optional<QString> &name) const;
    QCoro::Task<CrewCreateResult> addToAgentGroup(int64_t daemonId, const QString &windowId, const QString &kind,
                                                  int64_t count) const;
    QCoro::Task<CrewCreateResult> renameAgentGroup(int64_t daemonId, const QString &paneId,
                                                   const QString &name) const;
    QCoro::Task<CrewCreateResult> renameCrew(int64_t daemonId, const QString &crewId,
                                             const QString &displayName) const;
    QCoro::Task<CrewCreateResult> closeAgentGroup(int64_t daemonId, const QString &paneId) const;
    // Returns the new pane's id.
    QCoro::Task<QString> spawnPlainTerminal(const std::optional<QString> &windowName,
                                            std::optional<int64_t> daemonId) const;
    QCoro::Task<void> putAgentRoot(const QString &path) const;
    // The one sentence for a failed team, board or terminal request.
    static QString crewErrorMessage(int status, const QByteArray &data);
    static QString crewFailureMessage(int status, const std::optional<QString> &serverError);
    static QString spawnFailureMessage(int status, const std::optional<QString> &serverError);

    // ---- Inbox and notifications (RelayClientInbox.cpp) ----
    // {"X-Vorlix-Inbox-Caps": "answer-marker"}, sent with every Inbox read.
    static const QList<QPair<QByteArray, QByteArray>> &inboxCapabilityHeaders();
    static const QString decisionDeviceName;  // "Mac"
    QCoro::Task<QList<InboxThread>> fetchInboxThreads(const std::optional<QString> &scope = std::nullopt) const;
    QCoro::Task<QList<InboxMessage>> fetchInboxMessages(const QString &slug, std::optional<double> before,
                                                        int64_t limit) const;
    QCoro::Task<InboxMessage> answerInboxDecision(const QString &slug, double messageId, const QString &key) const;
    QCoro::Task<InboxMessage> replyToInboxThread(const QString &slug, const QString &text) const;
    QCoro::Task<void> markInboxRead(const QString &slug, std::optional<double> upToId = std::nullopt) const;
    // A 404 counts as done (the thread is already gone).
    QCoro::Task<void> deleteInboxThread(const QString &slug) const;
    QCoro::Task<QList<PlatformNotification>> fetchNotifications() const;
    QCoro::Task<void> markNotificationRead(const QString &id) const;
    QCoro::Task<void> markAllNotificationsRead() const;
    QCoro::Task<RelayFileDownload> downloadFile(const QString &token) const;
    // Opens the live change stream at once (no time-out, no re-enrolment).
    std::unique_ptr<InboxChangeStream> inboxChangeStream() const;

    // ---- conversation history (RelayClientHistory.cpp) ----
    // The turns of the first "conversation-history" frame of the pane's stream.
    QCoro::Task<QList<ConversationTurn>> fetchConversationHistoryTurnsSnapshot(
        const QString &paneId, std::optional<int64_t> limit = std::nullopt,
        std::optional<int64_t> daemonId = std::nullopt) const;

    // ---- live terminal attach (RelayClientTerminal.cpp) ----
    // The terminal WebSocket address: "/api/terminal/attach" under the base
    // (https becomes wss, http becomes ws) with the query keys paneId, cols,
    // rows, mode ("owned" only when asked exactly, else "takeover"), open
    // ("1"/"0"), force ("1" only when on), daemonId, historyLimit and then the
    // open-latency context, each value encoded.
    static QUrl terminalAttachURL(const QUrl &base, const QString &paneId, std::optional<int64_t> cols,
                                  std::optional<int64_t> rows, const QString &mode, bool force,
                                  std::optional<int64_t> daemonId, std::optional<int64_t> historyLimit,
                                  std::optional<bool> open,
                                  const std::optional<QMap<QString, QString>> &openLatency);
    // The token a terminal attach sends: for this Mac's own daemon the
    // daemon's token first; otherwise a valid account token first, then the
    // daemon's; an expired account token as a last resort; none without any.
    static std::optional<QString> terminalMirrorBearer(
        const std::optional<QString> &credentialBearer, bool attachingToOwnDaemon,
        const std::function<std::optional<QString>()> &readDaemonToken = {},
        const QDateTime &now = QDateTime::currentDateTimeUtc());

    // ---- tasks (RelayClientTasks.cpp) ----
    // Sets lastTasksFeedTruncated() from the feed's meta.
    QCoro::Task<QList<RelayTaskItem>> fetchTasks() const;
    QCoro::Task<QList<RelayTaskEvent>> fetchTaskEvents(const QString &id) const;
    // The task and, when the relay includes them, its children; never fails
    // for the reply's content.
    QCoro::Task<QList<RelayTaskItem>> fetchTaskDetail(const QString &id) const;
    QCoro::Task<RelayTaskItem> createTask(const QString &title, const QString &agentTeam,
                                          const std::optional<QString> &priority = std::nullopt) const;
    QCoro::Task<void> verifyTask(const QString &id) const;
    QCoro::Task<void> advanceTaskStatus(const QString &id, const QString &status) const;
    QCoro::Task<void> reopenTask(const QString &id, const std::optional<QString> &note,
                                 const QList<RelayImageAttachment> &images = {}) const;
    // `path` is one the relay handed out (a task's images); dot segments are refused.
    QCoro::Task<QByteArray> fetchImageData(const QString &path) const;
    QCoro::Task<void> deleteTask(const QString &id) const;

    // ---- routing rules (RelayClientRouting.cpp) ----
    QCoro::Task<RoutingConfig> fetchRoutingConfig(const QString &project) const;
    // Sent once, without re-enrolment. Refuses (RelayError -1) a configuration
    // whose agents could not be read, so the relay's rules are not erased.
    QCoro::Task<RoutingConfig> putRoutingConfig(const RoutingConfig &config) const;

    // A bare JSON array of objects, each read strictly by `read`; throws
    // RelayDecodingError when it does not read.
    template <typename T>
    static QList<T> decodeList(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read);
    // ==== end of endpoint operations ==========================================

private:
    struct State;
    // The bodies of decode() and decodeList(): `read` gets the reader of the
    // body's object (returns false when it gave no value), or the parsed
    // array (returns false with the error when the list did not read).
    static void decodeWith(const QByteArray &body, const std::function<bool(JsonReader &)> &read);
    static void decodeListWith(const QByteArray &body,
                               const std::function<bool(const nlohmann::json &array, QString *error)> &read);
    QCoro::Task<EnrollmentWireResult> performEnrollment(const QString &deviceID) const;
    QCoro::Task<Account> completeAuth(QString path, nlohmann::json body) const;

    std::shared_ptr<State> d;
};

template <typename T>
T RelayClient::decode(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read)
{
    std::optional<T> value;
    decodeWith(body, [&](JsonReader &reader) {
        value = read(reader);
        return value.has_value();
    });
    return std::move(*value);
}

template <typename Read>
auto RelayClient::readAside(QByteArray body, Read read) -> QCoro::Task<std::invoke_result_t<Read, const QByteArray &>>
{
    if (body.size() <= readInlineBytes)
        co_return read(body);
    auto reading = runAside([body = std::move(body), read = std::move(read)] { return read(body); });
    co_return co_await reading;
}

template <typename T>
QList<T> RelayClient::decodeList(const QByteArray &body, const std::function<std::optional<T>(JsonReader &)> &read)
{
    std::optional<std::vector<T>> list;
    decodeListWith(body, [&](const nlohmann::json &array, QString *error) {
        list = JsonReader::readArray<T>(array, read, error);
        return list.has_value();
    });
    return QList<T>(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
}
