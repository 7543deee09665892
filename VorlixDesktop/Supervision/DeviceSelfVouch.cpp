/*
 * Gets this device approved by repeating two questions: the local daemon is asked to vouch for the
 * enrolment request, and the relay is asked whether the device is approved now. afterLocalPairing
 * reads the signed-in user from the stored token, builds the real calls with live and hands them
 * to approveThisMac, which enrols once and then loops. One cancellation token is shared by the
 * loop and its pauses, so a cancel both shortens the current pause and stops the next call.
 */
#include "DeviceSelfVouch.h"

#include <Account/LocalMachineIdentity.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Platform/SignalWait.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>

#include <QDateTime>
#include <QObject>

#include <algorithm>
#include <chrono>

namespace DeviceSelfVouch {

namespace {
constexpr double selfVouchRequestTimeout = 10.0;
const QLatin1String approvedStatus("approved");
const QLatin1String pendingStatus("pending");

// Tells a waiting pause that the loop was cancelled.
class CancelSignal : public QObject {
    Q_OBJECT
public:
    void fire() { Q_EMIT fired(); }
Q_SIGNALS:
    void fired();
};

// A pause of `seconds` that a cancellation ends early.
QCoro::Task<> cancellablePause(double seconds, CancellationToken cancellation)
{
    // A token cancelled before the pause starts needs no wait at all.
    if (cancellation.isCancelled())
        co_return;
    // The coroutine owns the signal while the callback holds only a weak pointer, so a
    // cancellation that arrives after the pause has ended finds nothing to call.
    auto signal = std::make_shared<CancelSignal>();
    std::weak_ptr<CancelSignal> weak = signal;
    const quint64 registration = cancellation.onCancel([weak] {
        // Queued, so the signal is emitted from the event loop of the object's own thread and not
        // inside the call that cancels.
        if (auto alive = weak.lock())
            QMetaObject::invokeMethod(alive.get(), &CancelSignal::fire, Qt::QueuedConnection);
    });
    // Seconds become whole milliseconds, 3.0 giving 3000; a negative value counts as 0.
    const auto bound = std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000.0));
    SignalWait waiting(signal.get(), &CancelSignal::fired, bound);
    co_await std::move(waiting);
    // Without this the token would collect one dead callback for every pause of the loop.
    cancellation.removeCallback(registration);
}
} // namespace

Dependencies live(const QUrl &relayBase, int64_t userId, CancellationToken cancellation)
{
    const QUrl base = relayBase;
    Dependencies d;
    // Errors are let through here, unlike in the two polling calls, because approveThisMac turns
    // them into enrollFailed.
    d.enroll = [base]() -> QCoro::Task<RelayDeviceApproval> {
        const RelayClient client(base, RelayClient::Credential::keychain());
        auto enrolling = client.enrollCurrentDevice(false, QDateTime::currentDateTimeUtc());
        co_return co_await std::move(enrolling);
    };
    d.selfVouch = [userId](QString requestId) -> QCoro::Task<bool> {
        // Without a stable device id the attempt counts as not vouched; the loop goes on and asks
        // again next time.
        const std::optional<QString> deviceId = RelayClient::stableDeviceID();
        if (!deviceId)
            co_return false;
        const QString deviceName = LocalMachineIdentity::hostName();
        ControlPlaneClient control(ControlPlaneClient::defaultSocketPath(), ControlPlaneClient::environmentToken(),
                                   selfVouchRequestTimeout);
        try {
            auto vouching = control.selfVouch(*deviceId, requestId, userId, deviceName);
            const auto reply = co_await std::move(vouching);
            co_return reply.approved;
        } catch (const std::exception &) {
            // An unreachable daemon or a failed call is an ordinary "not yet", so one error does
            // not end the loop.
            co_return false;
        }
    };
    d.sleep = [cancellation](double seconds) -> QCoro::Task<> {
        auto pause = cancellablePause(seconds, cancellation);
        co_await std::move(pause);
    };
    d.isApproved = [base]() -> QCoro::Task<bool> {
        const RelayClient client(base, RelayClient::Credential::keychain());
        try {
            auto asking = client.currentDeviceApproval();
            const RelayDeviceApproval approval = co_await std::move(asking);
            co_return approval.status == approvedStatus;
        } catch (const std::exception &) {
            co_return false;
        }
    };
    return d;
}

// The attempt count in the outcome depends on where the loop ends. Cancelled during the pause
// after attempt 3, it stops at the top of round 4 and reports 3; cancelled while attempt 3 is
// asking the daemon, it also reports 3, because that attempt was made.
QCoro::Task<Outcome> approveThisMac(Dependencies dependencies, int maxAttempts, double interval,
                                    CancellationToken cancellation)
{
    RelayDeviceApproval approval;
    try {
        auto enrolling = dependencies.enroll();
        approval = co_await std::move(enrolling);
    } catch (...) {
        co_return Outcome{Outcome::Kind::enrollFailed, 0, {}};
    }
    if (approval.status == approvedStatus)
        co_return Outcome{Outcome::Kind::alreadyApproved, 0, {}};
    // Vouching needs a request id, so a pending status without one is reported as unexpected too.
    if (approval.status != pendingStatus || !approval.requestId)
        co_return Outcome{Outcome::Kind::unexpectedStatus, 0, approval.status};

    // Every attempt vouches for this same request; the device is not enrolled again.
    const QString requestId = *approval.requestId;
    // Zero or a negative limit still makes one attempt.
    const int attempts = std::max(1, maxAttempts);
    for (int n = 1; n <= attempts; ++n) {
        if (cancellation.isCancelled())
            co_return Outcome{Outcome::Kind::cancelled, n - 1, {}};
        auto vouching = dependencies.selfVouch(requestId);
        const bool vouched = co_await std::move(vouching);
        if (vouched)
            co_return Outcome{Outcome::Kind::approved, n, {}};
        // The owner may have gone while the daemon answered: no relay call then.
        if (cancellation.isCancelled())
            co_return Outcome{Outcome::Kind::cancelled, n, {}};
        // Asked even though the vouch came back false: the approval may have gone through while
        // the daemon's reply was lost, or may have been given elsewhere.
        auto checking = dependencies.isApproved();
        const bool approved = co_await std::move(checking);
        if (approved)
            co_return Outcome{Outcome::Kind::approved, n, {}};
        if (cancellation.isCancelled())
            co_return Outcome{Outcome::Kind::cancelled, n, {}};
        // With the defaults of 20 attempts and 3.0 seconds there are 19 pauses, at most 57 seconds
        // of waiting besides the calls themselves.
        if (n < maxAttempts) {
            auto pause = dependencies.sleep(interval);
            co_await std::move(pause);
        }
    }
    co_return Outcome{Outcome::Kind::timedOut, maxAttempts, {}};
}

QCoro::Task<> afterLocalPairing(QUrl relayBase, CancellationToken cancellation)
{
    const std::optional<QString> token = RelayAuthTokenStore::read();
    const std::optional<int64_t> userId = token ? RelayAuthTokenStore::userID(*token) : std::nullopt;
    // Without a stored token, or with one that yields no user id, nothing happens. The outcome of
    // the loop is dropped, so callers learn nothing from this function about success.
    if (userId) {
        auto approving = approveThisMac(live(relayBase, *userId, cancellation), maxAttempts, attemptInterval,
                                        cancellation);
        co_await std::move(approving);
    }
}

} // namespace DeviceSelfVouch

#include "DeviceSelfVouch.moc"
