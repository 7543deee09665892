/*
 * Tracks how the relay answers and whether the relay lists this machine's daemon as connected.
 * Starting it arms a repeating latency probe and runs a relay selection, whose result is probed
 * before periodic reselection begins. The presence refresh needs two identities in turn: the
 * daemon's token yields the daemon's id, then the account's client fetches the list in which that
 * id is looked up. The coroutines guard themselves with a QPointer, because the object can be
 * destroyed while they are suspended.
 */
#include "RelayHealth.h"

#include "DaemonTool.h"

#include <Account/AccountSession.h>
#include <Account/RelayHealthProbe.h>
#include <Account/RelaySettings.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDaemon.h>
#include <RelayClientCore/RelayDaemonIdentity.h>

#include <QPointer>
#include <QRegularExpression>

RelayHealth::RelayHealth(RelaySettings &relaySettings, AccountSession &session, QObject *parent)
    : QObject(parent), m_relaySettings(relaySettings), m_session(session),
      m_latencyMonitor(new RelayLatencyMonitor(this))
{
    m_latencyTimer.setInterval(int(latencyInterval.count()));
    connect(&m_latencyTimer, &QTimer::timeout, this, [this] { checkLatency(); });
    // The cached client is bound to the base URL it was built with, so a changed endpoint drops it
    // and the next accountClient() call builds a new one.
    connect(&m_relaySettings, &RelaySettings::endpointChanged, this, [this] { m_accountClient.reset(); });
}

RelayHealth::~RelayHealth() = default;

QCoro::Task<> RelayHealth::checkLatency()
{
    QPointer<RelayHealth> self(this);
    const QUrl url(m_relaySettings.endpoint().baseURLString() + QStringLiteral("/api/health"), QUrl::StrictMode);
    // An empty base string would leave "/api/health", which is a valid relative URL, so scheme and
    // host are checked too. An unusable address counts as a failed probe without a request.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        m_latencyMonitor->apply(std::nullopt, true);
        co_return;
    }
    auto probing = RelayHealthProbe::get(url, latencyProbeTimeout, RelayHealthProbe::Cache::Default);
    const RelayHealthProbe::Result reply = co_await std::move(probing);
    // Any answer below 500 means the relay is up; a 5xx is a relay in trouble.
    const bool healthy = reply.status && *reply.status < 500;
    if (!self)
        co_return;
    // A 404 still records its elapsed time; a 503, or no status at all, records a failure without
    // a latency.
    if (healthy)
        self->m_latencyMonitor->apply(int(reply.elapsedMs), false);
    else
        self->m_latencyMonitor->apply(std::nullopt, true);
}

void RelayHealth::relayPromoted()
{
    m_latencyMonitor->reset();
    checkLatency();
}

// Built on first use. Callers share ownership, so a request under way keeps its client when an
// endpoint change resets the member.
std::shared_ptr<const RelayClient> RelayHealth::accountClient()
{
    if (!m_accountClient) {
        m_accountClient = std::make_shared<const RelayClient>(m_relaySettings.endpoint().baseURL(),
                                                              RelayClient::Credential::keychain());
    }
    return m_accountClient;
}

// The pattern fixes the shape, and the validity check then rejects impossible values such as month
// 13. "2024-05-01T12:00:00+02:00" gives 10:00 UTC.
std::optional<QDateTime> RelayHealth::parseRelayDate(const std::optional<QString> &text)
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

void RelayHealth::refreshPhonePresenceIfNeeded()
{
    if (!m_session.isSignedIn())
        return;
    const auto now = std::chrono::steady_clock::now();
    // The steady clock keeps the spacing right when the system time is changed.
    if (m_lastPresenceRefresh && now - *m_lastPresenceRefresh < presenceRefreshSpacing)
        return;
    // Stamped before any request: a slow or failing refresh holds off the next one too.
    m_lastPresenceRefresh = now;
    const std::optional<QString> token = DaemonTool::localDaemonToken();
    if (!token)
        return;
    refreshPhonePresence(*token);
}

// Takes the token by value, since the caller's copy is gone once this suspends. A failed request
// leaves the last known presence untouched.
QCoro::Task<> RelayHealth::refreshPhonePresence(QString daemonToken)
{
    QPointer<RelayHealth> self(this);
    const RelayClient daemonClient(m_relaySettings.endpoint().baseURL(),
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
    const std::shared_ptr<const RelayClient> account = self->accountClient();
    QList<RelayDaemon> daemons;
    try {
        auto listing = account->fetchDaemons();
        daemons = co_await std::move(listing);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    // These values stand when the fetched list lacks the daemon: not connected, never seen.
    bool connected = false;
    std::optional<QDateTime> lastSeen;
    for (const RelayDaemon &daemon : daemons) {
        if (daemon.id == *daemonID) {
            connected = daemon.connected;
            lastSeen = parseRelayDate(daemon.lastSeenAt);
            break;
        }
    }
    if (self->m_phoneConnected != connected) {
        self->m_phoneConnected = connected;
        Q_EMIT self->phoneConnectedChanged();
    }
    if (self->m_phoneLastSeenAt != lastSeen) {
        self->m_phoneLastSeenAt = lastSeen;
        Q_EMIT self->phoneLastSeenAtChanged();
    }
}

void RelayHealth::start()
{
    // A repeated call leaves the running timer's phase alone but selects a relay again.
    if (!m_latencyTimer.isActive())
        m_latencyTimer.start();
    selectRelayAtStartup();
}

QCoro::Task<> RelayHealth::selectRelayAtStartup()
{
    QPointer<RelayHealth> self(this);
    RelaySettings *settings = &m_relaySettings;
    auto selecting = settings->selectFastestBeforeConnect();
    co_await std::move(selecting);
    if (!self)
        co_return;
    auto probing = self->checkLatency();
    co_await std::move(probing);
    // Checked again because the probe also returns normally when the object died during it.
    if (self)
        settings->startPeriodicReselect(300.0);
}
