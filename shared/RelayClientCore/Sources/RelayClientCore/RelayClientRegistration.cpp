/*
 * Sends the pairing, replacement and device recovery calls to the relay and turns the replies into
 * typed values. Each call copies the client, sends an authenticated request, puts the reply
 * through assertOK and, where a value is expected, hands the body to decode with one of the static
 * readers. The readers pull members through a JsonReader that remembers a failure, so they test
 * ok() once, after the last read. Recovery calls go through sendOnce, the others through
 * performRequest.
 */
#include "RelayClient.h"

#include "RelayDaemonIdentity.h"
#include "RelayMacReplacementRequired.h"
#include "RelayPairCode.h"
#include "RelayPairInit.h"

#include <nlohmann/json.hpp>

namespace {

// The body of the three POST calls that take no arguments: an empty JSON object rather than no
// body.
const QByteArray kEmptyObject = QByteArrayLiteral("{}");

} // namespace

std::optional<RelayPairInit> RelayClientRegistration::readPairInit(JsonReader &reader)
{
    // Braces evaluate left to right, and both reads come before ok(), so a failure in either one
    // rejects the whole reply.
    RelayPairInit r{reader.requiredString("token"), reader.requiredString("expires_at")};
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<RelayPairCode> RelayClientRegistration::readPairCode(JsonReader &reader)
{
    RelayPairCode r{reader.requiredString("short_code"), reader.requiredString("expires_at")};
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<RelayDaemonIdentity> RelayClientRegistration::readIdentity(JsonReader &reader)
{
    RelayDaemonIdentity r;
    r.userID = reader.requiredInt("user_id");
    // The only optional member: an identity without a daemon_id is still accepted, while user_id
    // and revoked must be there.
    r.daemonID = reader.optionalInt("daemon_id");
    r.revoked = reader.requiredBool("revoked");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<QString> RelayClientRegistration::readDaemonToken(JsonReader &reader)
{
    const QString token = reader.requiredString("daemon_token");
    return reader.ok() ? std::optional(token) : std::nullopt;
}

std::optional<int64_t> RelayClientRegistration::readReadyAt(JsonReader &reader)
{
    const int64_t readyAt = reader.requiredInt("readyAt");
    return reader.ok() ? std::optional(readyAt) : std::nullopt;
}

// The candidates of a 403 "phone_pairing_required" refusal, when it lists any.
QList<RelayMacRecoveryCandidate> RelayClientRegistration::replacementCandidates(const RelayResponse &response)
{
    // Each early exit here returns an empty list, which pairInit takes as "nothing to replace" and
    // reports as an ordinary refusal.
    const auto object = JsonReader::parseObject(response.body);
    if (!object)
        return {};
    JsonReader reader(*object);
    const QString error = reader.requiredString("error");
    const auto candidates = reader.optionalList<RelayMacRecoveryCandidate>("recovery_candidates",
                                                                           &RelayMacRecoveryCandidate::read);
    // All three must hold: the body read cleanly, the error is the expected one and the list is
    // present. A list that is present but empty passes and still gives no candidates.
    if (!reader.ok() || error != QLatin1String("phone_pairing_required") || !candidates)
        return {};
    return QList<RelayMacRecoveryCandidate>(candidates->begin(), candidates->end());
}

QCoro::Task<RelayPairInit> RelayClientRegistration::pairInit(const QString &machineUUID) const
{
    // The copy lives in the coroutine frame, so the call does not depend on the caller's client
    // after the co_await. machineUUID is only a reference, so it is put into the body before that
    // point.
    const RelayClient self = client();
    const QByteArray body = RelayClient::jsonBody({{"machine_uuid", machineUUID.toStdString()}});
    QCoro::Task<RelayResponse> sending = self.performRequest(self.authed(QStringLiteral("/api/daemons/pair-init"), "POST", body));
    const RelayResponse response = co_await sending;
    // This comes before assertOK so that a 403 with candidates surfaces as its own exception type.
    // A 403 with any other error, or with no candidates, falls through to assertOK.
    if (response.isHttp && response.status == 403) {
        const auto candidates = replacementCandidates(response);
        if (!candidates.isEmpty())
            throw RelayMacReplacementRequired(candidates);
    }
    RelayClient::assertOK(response);
    co_return RelayClient::decode<RelayPairInit>(response.body, &readPairInit);
}

QCoro::Task<QString> RelayClientRegistration::replaceMac(int64_t oldDaemonID, const QString &machineUUID,
                                                         const QString &machineName,
                                                         const std::optional<QString> &password) const
{
    const RelayClient self = client();
    nlohmann::json body = {{"old_daemon_id", oldDaemonID},
                           {"machine_uuid", machineUUID.toStdString()},
                           {"machine_name", machineName.toStdString()}};
    // No password and an empty one send the same body, with the "password" member left out.
    if (password && !password->isEmpty())
        body["password"] = password->toStdString();
    // The body is turned into bytes before the wait, so none of the reference parameters is read
    // after it.
    const QByteArray bytes = RelayClient::jsonBody(body);
    QCoro::Task<RelayResponse> sending = self.performRequest(self.authed(QStringLiteral("/api/daemons/replace"), "POST", bytes));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
    co_return RelayClient::decode<QString>(response.body, &readDaemonToken);
}

QCoro::Task<RelayPairCode> RelayClientRegistration::pairCodeInit() const
{
    const RelayClient self = client();
    QCoro::Task<RelayResponse> sending = self.performRequest(
        self.authed(QStringLiteral("/api/daemons/pair-code-init"), "POST", kEmptyObject));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
    co_return RelayClient::decode<RelayPairCode>(response.body, &readPairCode);
}

QCoro::Task<RelayDaemonIdentity> RelayClientRegistration::daemonIdentity() const
{
    const RelayClient self = client();
    QCoro::Task<RelayResponse> sending = self.performRequest(self.authed(QStringLiteral("/api/daemons/whoami"), "GET"));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
    // A revoked identity is returned like any other and does not throw: the caller has to look at
    // revoked.
    co_return RelayClient::decode<RelayDaemonIdentity>(response.body, &readIdentity);
}

QCoro::Task<void> RelayClientRegistration::requestDeviceRecovery() const
{
    const RelayClient self = client();
    // Sent with sendOnce, so the request goes out a single time, without re-enrolment.
    QCoro::Task<RelayResponse> sending = self.sendOnce(
        self.authed(QStringLiteral("/api/devices/recovery/request"), "POST", kEmptyObject));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
}

QCoro::Task<int64_t> RelayClientRegistration::confirmDeviceRecovery(const QString &code) const
{
    const RelayClient self = client();
    const QByteArray body = RelayClient::jsonBody({{"code", code.toStdString()}});
    QCoro::Task<RelayResponse> sending = self.sendOnce(self.authed(QStringLiteral("/api/devices/recovery/confirm"), "POST", body));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
    // The number is passed on as the relay sent it, with no conversion or range check.
    co_return RelayClient::decode<int64_t>(response.body, &readReadyAt);
}

QCoro::Task<void> RelayClientRegistration::completeDeviceRecovery() const
{
    const RelayClient self = client();
    QCoro::Task<RelayResponse> sending = self.sendOnce(
        self.authed(QStringLiteral("/api/devices/recovery/complete"), "POST", kEmptyObject));
    const RelayResponse response = co_await sending;
    // The reply's body is not read: returning without an exception is the whole result.
    RelayClient::assertOK(response);
}
