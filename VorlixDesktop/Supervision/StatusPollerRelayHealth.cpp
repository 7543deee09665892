/*
 * Times a health request to the relay at intervals, looks up whether this Mac's daemon is
 * connected there, and has the fastest relay chosen at startup. Latency goes to m_latencyMonitor,
 * while presence is published through members. A change of endpoint drops the cached account
 * client, resets the latency and starts a new probe. App-wide signals are handled here too: they
 * open the pairing dialog, retry registration, or re-arm the registration steps after a sign-in.
 */
#include "StatusPoller.h"

#include <Account/AccountSession.h>
#include <Account/RelaySettings.h>
#include <DaemonProvisionCore/RegistrationLatch.h>
#include <Foundation/AppSignalBus.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDaemon.h>
#include <RelayClientCore/RelayDaemonIdentity.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <QCoroNetworkReply>

#include <memory>

using namespace std::chrono_literals;

// An invalid QVariant stands for "no time known", so readers must test for it before converting.
QVariant StatusPoller::relayPhoneLastSeenAtValue() const
{
    return m_relayPhoneLastSeenAt ? QVariant(*m_relayPhoneLastSeenAt) : QVariant();
}

QCoro::Task<> StatusPoller::checkLatency()
{
    QPointer<StatusPoller> self(this);
    const QUrl url(RelaySettings::shared().endpoint().baseURLString() + QStringLiteral("/api/health"),
                   QUrl::StrictMode);
    // An unusable address is reported as a failed probe at once, without a request.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        m_latencyMonitor->apply(std::nullopt, true);
        co_return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(latencyProbeTimeout.count()));
    QElapsedTimer elapsed;
    elapsed.start();
    QPointer<QNetworkReply> reply = RelayClient::sharedSession()->get(request);
    // The wrapper outlives the wait it hands out.
    auto watched = qCoro(reply.data());
    // Waits 500 ms longer than the transfer timeout, so Qt normally ends a stalled reply first.
    // That timeout restarts with each piece of data, so a reply that trickles in is caught by this
    // wait and aborted below.
    auto finishing = watched.waitForFinished(latencyProbeTimeout + 500ms);
    co_await std::move(finishing);
    const qint64 ms = elapsed.elapsed();

    // Any answer below 500 means the relay is up; a 5xx is a relay in trouble.
    bool healthy = false;
    if (reply) {
        // Taken before the poller check, so the reply is released even when the poller is gone.
        // deleteLater is used because the reply may still be delivering a signal.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(),
                                                                          [](QNetworkReply *r) { r->deleteLater(); });
        if (!reply->isFinished()) {
            reply->abort();
        } else {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Without an HTTP answer the attribute is invalid and toInt() would give 0, which is
            // below 500, so validity has to be tested first. A 404 counts as healthy, a 503 does
            // not.
            healthy = status.isValid() && status.toInt() < 500;
        }
    }
    if (!self)
        co_return;
    if (healthy)
        self->m_latencyMonitor->apply(int(ms), false);
    else
        self->m_latencyMonitor->apply(std::nullopt, true);
}

void StatusPoller::observeRelayPromotion()
{
    // Drops the earlier connection first, so repeated calls leave one observer and one probe for
    // each change.
    disconnect(m_relayChangeObserver);
    m_relayChangeObserver = connect(&AppSignalBus::shared(), &AppSignalBus::posted, this,
                                    [this](const QString &name, const QVariant &) {
                                        if (name != QLatin1String(AppSignalBus::relayEndpointDidChange))
                                            return;
                                        // The old relay's latency goes at once.
                                        m_latencyMonitor->reset();
                                        checkLatency();
                                    });
}

// Builds the client on first use and again after an endpoint change. Callers hold a shared
// pointer, so a request under way keeps its old client alive when the cached one is dropped.
std::shared_ptr<const RelayClient> StatusPoller::relayAccountClient()
{
    if (!m_relayEndpointWatch) {
        m_relayEndpointWatch = connect(&RelaySettings::shared(), &RelaySettings::endpointChanged, this,
                                       [this] { m_relayAccountClient.reset(); });
    }
    if (!m_relayAccountClient) {
        m_relayAccountClient = std::make_shared<const RelayClient>(RelaySettings::shared().endpoint().baseURL(),
                                                                   RelayClient::Credential::keychain());
    }
    return m_relayAccountClient;
}

// The pattern comes first because Qt::ISODate also accepts looser forms, such as a date alone. A
// time of 10:00:00+02:00 comes back as 08:00:00 UTC, while 30 February fits the pattern and is
// then dropped by isValid().
std::optional<QDateTime> StatusPoller::parseRelayDate(const std::optional<QString> &text)
{
    // Internet date and time without fractional seconds, as the relay writes it.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!text || !form.match(*text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

void StatusPoller::refreshRelayPhonePresenceIfNeeded()
{
    if (!AccountSession::shared().isSignedIn())
        return;
    const auto now = std::chrono::steady_clock::now();
    // The steady clock does not jump when the system time is changed. The first call has no stamp
    // and passes.
    if (m_lastRelayPresenceRefresh && now - *m_lastRelayPresenceRefresh < presenceRefreshSpacing)
        return;
    // Stamped before any request: a slow or failing refresh holds off the next one too.
    m_lastRelayPresenceRefresh = now;
    const std::optional<QString> token = localDaemonToken();
    if (!token)
        return;
    refreshRelayPhonePresence(*token);
}

// Needs two credentials: the daemon's token tells which daemon id this Mac has, and the account
// client lists the daemons to search for it. A failed request leaves the published values as they
// were.
QCoro::Task<> StatusPoller::refreshRelayPhonePresence(QString daemonToken)
{
    QPointer<StatusPoller> self(this);
    const RelayClient daemonClient(RelaySettings::shared().endpoint().baseURL(),
                                   RelayClient::Credential::withToken(daemonToken));
    std::optional<int64_t> daemonID;
    try {
        auto asking = daemonClient.daemonIdentity();
        const RelayDaemonIdentity identity = co_await std::move(asking);
        daemonID = identity.daemonID;
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !daemonID)
        co_return;
    const std::shared_ptr<const RelayClient> account = self->relayAccountClient();
    QList<RelayDaemon> daemons;
    try {
        auto listing = account->fetchDaemons();
        daemons = co_await std::move(listing);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    // These defaults are published when the list does not contain this daemon: not connected, with
    // no last-seen time.
    bool connected = false;
    std::optional<QDateTime> lastSeen;
    for (const RelayDaemon &daemon : daemons) {
        if (daemon.id == *daemonID) {
            connected = daemon.connected;
            lastSeen = parseRelayDate(daemon.lastSeenAt);
            break;
        }
    }
    self->publish(self->m_relayPhoneConnected, connected, &StatusPoller::relayPhoneConnectedChanged);
    self->publish(self->m_relayPhoneLastSeenAt, lastSeen, &StatusPoller::relayPhoneLastSeenAtChanged);
}

void StatusPoller::startRelaySupervision()
{
    // The connection is made inside this check, so a second call does not add another probe to
    // each tick.
    if (!m_latencyTimer.isActive()) {
        m_latencyTimer.setInterval(int(latencyInterval.count()));
        connect(&m_latencyTimer, &QTimer::timeout, this, [this] { checkLatency(); });
        m_latencyTimer.start();
    }
    // Installed before the selection starts, so an endpoint change made by the selection is
    // noticed.
    observeRelayPromotion();
    selectRelayAtStartup();
}

// Waits for the selection before the first probe, so that the probe times the relay that was
// chosen.
QCoro::Task<> StatusPoller::selectRelayAtStartup()
{
    QPointer<StatusPoller> self(this);
    auto selecting = RelaySettings::shared().selectFastestBeforeConnect(RelayClient::sharedSession());
    co_await std::move(selecting);
    if (self) {
        auto probing = self->checkLatency();
        co_await std::move(probing);
    }
    // Outside the check on purpose: this works on the shared settings and does not need the
    // poller.
    RelaySettings::shared().startPeriodicReselect(300.0);
}

void StatusPoller::installAppSignalObservers()
{
    disconnect(m_appSignalObserver);
    // Queued: a notification posted in the middle of other work is handled after it.
    m_appSignalObserver = connect(
        &AppSignalBus::shared(), &AppSignalBus::posted, this,
        [this](const QString &name, const QVariant &) {
            if (name == QLatin1String(AppSignalBus::pairWithCodeRequested)) {
                showPairDialog();
            } else if (name == QLatin1String(AppSignalBus::registerThisMacRequested)) {
                if (!RegistrationLatch::shared().isInFlight())
                    retryAccountRegistration();
            } else if (name == QLatin1String(AppSignalBus::accountDidSignIn)) {
                // A registration under way keeps its flags. Clearing them now would let the
                // automatic path start another one as soon as the latch is free.
                if (RegistrationLatch::shared().isInFlight())
                    return;
                // Each sign-in re-arms the registration steps that follow the next status.
                m_accountRegistrationAttempted = false;
                m_accountRegistrationProbeAttempted = false;
                poll();
            }
        },
        Qt::QueuedConnection);
}
