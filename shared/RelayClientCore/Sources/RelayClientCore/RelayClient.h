#pragma once

#include "EnrollmentWireResult.h"
#include "RelayBodyCodec.h"
#include "RelayClientAuth.h"
#include "RelayClientDevices.h"
#include "RelayClientHistory.h"
#include "RelayClientInbox.h"
#include "RelayClientMacs.h"
#include "RelayClientRegistration.h"
#include "RelayClientRouting.h"
#include "RelayClientTasks.h"
#include "RelayClientTeams.h"
#include "RelayClientTerminal.h"
#include "RelayDecodingError.h"
#include "RelayDeviceApproval.h"
#include "RelayDeviceIDStore.h"
#include "RelayError.h"
#include "RelayRequest.h"
#include "RelayResponse.h"
#include "RelayUserTokenStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class MachineName;
class QNetworkAccessManager;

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
//
// Bodies are written and read through RelayBodyCodec (decode(), readAside(),
// jsonBody(), ...). The endpoint operations (accounts, Mac registration,
// devices, Macs, ports and tunnels, agent teams, Inbox, history, terminal
// attach, tasks and routing) are declared by group in the RelayClient<Group>.h
// bases and implemented in RelayClient<Group>.cpp. Every id, slug or token
// placed in a path is one encoded segment; query values are encoded.
class RelayClient : public RelayBodyCodec,
                    public RelayClientAuth,
                    public RelayClientRegistration,
                    public RelayClientDevices,
                    public RelayClientMacs,
                    public RelayClientTeams,
                    public RelayClientInbox,
                    public RelayClientHistory,
                    public RelayClientTerminal,
                    public RelayClientTasks,
                    public RelayClientRouting {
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
    // The wait a 429 reply to enrolment asks for: "Retry-After" when it is a
    // decimal integer, else the body's "retry_after_seconds", else 60; kept
    // between 0 and the longest wait.
    static int64_t retryAfterSeconds(const RelayResponse &response);

    // authed + performRequest (or sendOnce when `reenrol` is false) + assertOK;
    // returns the body.
    QCoro::Task<QByteArray> call(const QByteArray &method, const QString &path,
                                 std::optional<QByteArray> body = std::nullopt, bool reenrol = true) const;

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

private:
    struct State;
    QCoro::Task<EnrollmentWireResult> performEnrollment(const QString &deviceID) const;

    std::shared_ptr<State> d;
};
