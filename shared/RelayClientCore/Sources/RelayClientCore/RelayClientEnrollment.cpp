/*
 * Enrolls this machine with the relay and reads its approval status. An enrollment first looks for
 * a recent result in the backoff store, then runs the request through EnrollmentFlights, and on
 * success saves the returned token and records the result. The request itself first passes
 * EnrollmentRetryGate, whose deadline is set whenever the relay answers 429, so later attempts
 * fail locally until the wait is over. The backoff store and the gate are shared beyond a single
 * client, while each coroutine works on its own copy of the client.
 */
#include "RelayClient.h"

#include "DeviceIDUnavailable.h"
#include "EnrollmentFlights.h"
#include "EnrollmentPendingBackoff.h"
#include "EnrollmentRetryGate.h"

#include <Platform/MachineName.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>

namespace {

// Used both for a fresh 429 and for a wait still running in the gate, so callers see the same text
// either way.
QString rateLimitedMessage(int64_t seconds)
{
    return QStringLiteral("rate_limited; retry after %1 seconds").arg(seconds);
}

// The name the user gave this machine; else its host name; else "Mac".
QCoro::Task<QString> deviceName(std::shared_ptr<MachineName> machineName)
{
    if (machineName) {
        QCoro::Task<std::optional<QString>> asking = machineName->prettyName();
        const std::optional<QString> pretty = co_await asking;
        if (pretty && !pretty->isEmpty())
            co_return *pretty;
    }
    const QString host = QSysInfo::machineHostName();
    co_return host.isEmpty() ? QStringLiteral("Mac") : host;
}

} // namespace

// Takes the wait from the Retry-After header, then from the body's retry_after_seconds, then falls
// back to 60. Values found are held between 0 and the gate's longest wait.
int64_t RelayClient::retryAfterSeconds(const RelayResponse &response)
{
    constexpr int64_t longest = EnrollmentRetryGate::maxWaitSeconds;
    if (const auto header = response.header("Retry-After"); header && !header->isEmpty()) {
        // Only a plain whole number is taken from the header; another form, such as an HTTP date,
        // falls through to the body.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = QString::fromLatin1(*header);
        if (decimal.match(text).hasMatch()) {
            if (text.startsWith(QLatin1Char('-')))
                return 0;
            bool ok = false;
            const qlonglong value = text.toLongLong(&ok);
            // A number too big for 64 bits fails to convert and counts as the longest wait: "120"
            // gives at most 120, "-5" gave 0 above, and twenty nines give the longest.
            return ok ? std::clamp<int64_t>(value, 0, longest) : longest;
        }
    }
    // Parsed without exceptions: a body that is not JSON comes back as a discarded value, which is
    // not an object.
    const auto json = nlohmann::json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (json.is_object()) {
        const auto it = json.find("retry_after_seconds");
        if (it != json.end() && it->is_number_integer()) {
            // Compared as unsigned before the cast, since a value above the int64_t range would
            // otherwise turn negative.
            if (it->is_number_unsigned())
                return int64_t(std::min<uint64_t>(it->get<uint64_t>(), uint64_t(longest)));
            return std::clamp<int64_t>(it->get<int64_t>(), 0, longest);
        }
    }
    return 60;
}

QCoro::Task<RelayDeviceApproval> RelayClient::enrollCurrentDevice(bool reuseRecentPending, QDateTime now) const
{
    const RelayClient self = *this;
    const std::optional<QString> storedID = self.deviceIDStore()->deviceID();
    if (!storedID)
        throw DeviceIDUnavailable();
    const QString deviceID = *storedID;
    // Joins relay address and device id, so a result recorded for one relay or device is not
    // reused for another.
    const QString backoffKey = self.baseURL().toString(QUrl::FullyEncoded) + QLatin1Char('|') + deviceID;
    EnrollmentPendingBackoff &backoff = EnrollmentPendingBackoff::shared();
    if (reuseRecentPending) {
        if (const auto recent = backoff.recent(backoffKey, now))
            co_return recent->approval;
    }
    // The token is part of this key but not of backoffKey, so calls made with different tokens do
    // not share a flight.
    const QString flightKey = backoffKey + QLatin1Char('|') + self.bearer().value_or(QString());
    // Captures copies, so the operation does not depend on the frame of the caller that started
    // it.
    std::function<QCoro::Task<EnrollmentWireResult>()> operation = [self, deviceID] {
        return self.performEnrollment(deviceID);
    };
    QCoro::Task<EnrollmentWireResult> flight = EnrollmentFlights::run(flightKey, std::move(operation));
    const EnrollmentWireResult result = co_await flight;
    // A client acting with a given token (the daemon's) must not replace the
    // signed-in account's token.
    if (!self.credential().isToken())
        self.tokenStore()->save(result.token);
    // Reached only when the flight succeeded; an exception leaves both the stored token and the
    // backoff record as they were.
    backoff.record(backoffKey, result, now);
    co_return result.approval;
}

QCoro::Task<EnrollmentWireResult> RelayClient::performEnrollment(const QString &deviceIDArgument) const
{
    const RelayClient self = *this;
    const QString deviceID = deviceIDArgument;  // a copy: the argument may not outlive the first suspension
    // Checked before the name lookup and the request, so nothing is sent while a wait is running.
    if (const auto left = EnrollmentRetryGate::remainingSeconds(QDateTime::currentDateTimeUtc()))
        throw RelayError(429, rateLimitedMessage(*left));

    QCoro::Task<QString> naming = deviceName(self.machineName());
    const QString name = co_await naming;
    const nlohmann::json body = {
        {"deviceId", deviceID.toStdString()},
        {"platform", "macos"},
        {"deviceName", name.toStdString()},
        {"appVersion", QCoreApplication::applicationVersion().toStdString()},
        {"appBuild", qApp ? qApp->property("applicationBuild").toString().toStdString() : std::string()},
    };
    QCoro::Task<RelayResponse> sending =
        self.sendOnce(self.authed(QStringLiteral("/api/devices/enroll"), "POST", jsonBody(body)));
    const RelayResponse response = co_await sending;
    if (response.isHttp && response.status == 429) {
        const int64_t wait = retryAfterSeconds(response);
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        // The gate closes for at least one second even when the relay asks for 0; the message
        // still gives the wait as read. The deadline is in seconds since the epoch.
        EnrollmentRetryGate::setDeadline(now + double(std::max<int64_t>(wait, 1)));
        throw RelayError(429, rateLimitedMessage(wait));
    }
    assertOK(response);
    co_return decode<EnrollmentWireResult>(response.body, &EnrollmentWireResult::read);
}

QCoro::Task<RelayDeviceApproval> RelayClient::currentDeviceApproval() const
{
    const RelayClient self = *this;
    QCoro::Task<RelayResponse> sending = self.sendOnce(self.authed(QStringLiteral("/api/devices/status"), "GET"));
    const RelayResponse response = co_await sending;
    assertOK(response);
    co_return decode<RelayDeviceApproval>(response.body, &RelayDeviceApproval::readStatus);
}
