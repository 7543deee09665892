/*
 * Connects a terminal pane by trying one way after another. An attach that names a daemon goes
 * straight to the relay; any other starts with the local daemon, may be retried there, and then
 * falls back to the relay. Each step first asks the target whether the attach's generation is
 * still current, so late signals and waits of a superseded attach do nothing. Every new client is
 * handed to the target as its transport before it connects.
 */
#include "TerminalAttachLadder.h"

#include "DeferredRelease.h"
#include "LocalTerminalMirrorClient.h"
#include "RealTerminalLog.h"
#include "TerminalMirrorClient.h"

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/ZavDiagFile.h>
#include <LiveTerminalCore/MacTerminalExpandGeometry.h>
#include <RelayClientCore/RelayClient.h>

#include <QLoggingCategory>
#include <QPointer>

namespace {

// Used only for the log; a value outside the enum gives an empty name.
QString readinessName(DaemonReadinessOutcome outcome)
{
    switch (outcome) {
    case DaemonReadinessOutcome::ready:
        return QStringLiteral("ready");
    case DaemonReadinessOutcome::timedOut:
        return QStringLiteral("timedOut");
    case DaemonReadinessOutcome::notRunning:
        return QStringLiteral("notRunning");
    }
    return {};
}

} // namespace

TerminalAttachLadder::TerminalAttachLadder(const TerminalAttachEnvironment &environment, TerminalAttachTarget &target,
                                           QObject *parent)
    : QObject(parent), m_env(environment), m_target(target)
{
}

// Clears what the previous attach left behind, including its grid, so the sizes given in `attach`
// count until resized() is called.
void TerminalAttachLadder::start(const Attach &attach)
{
    m_relayFallback = false;
    m_localUnavailableReason.reset();
    m_grid.reset();
    if (attach.daemonId)
        attachThroughRelay(attach, false);
    else
        attemptLocal(attach, 0);
}

void TerminalAttachLadder::resized(int64_t cols, int64_t rows)
{
    // Only remembered here: the next attempt, local or relay, asks for this size instead of the
    // one the attach began with.
    m_grid = std::make_pair(cols, rows);
}

TerminalAttachLadder::Attach TerminalAttachLadder::atCurrentGrid(Attach attach) const
{
    if (m_grid) {
        attach.cols = m_grid->first;
        attach.rows = m_grid->second;
    }
    return attach;
}

// `attemptsUsed` counts the attempts made before this one: 0 for the first, then one more with
// each retry.
void TerminalAttachLadder::attemptLocal(Attach attach, int attemptsUsed)
{
    if (!m_target.isCurrentAttach(attach.generation))
        return;
    attach = atCurrentGrid(std::move(attach));
    const std::shared_ptr<TerminalMirrorListener> listener = m_target.listenerFor(attach.generation);
    auto control = std::make_shared<ControlPlaneClient>(m_env.controlSocketPath, m_env.controlToken,
                                                        m_env.controlRequestTimeoutSeconds);
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    // The client gets only a weak pointer to the listener and so does not keep it alive.
    auto client = makeDeferredShared<LocalTerminalMirrorClient>(
        control, attach.paneId, std::optional<int64_t>(attach.cols), std::optional<int64_t>(attach.rows), geometry.mode,
        geometry.force, std::optional<int64_t>(attach.historyLimit), attach.isOpen, m_target.nextOpenTiming(),
        std::weak_ptr<TerminalMirrorListener>(listener), m_env.localKeepaliveMs);
    const int64_t generation = attach.generation;
    QObject::connect(client.get(), &LocalTerminalMirrorClient::connectSent, this,
                     [this, generation] { Q_EMIT connectSent(generation); });
    // The lambda keeps its own copy of the attach and the count, so a failure is handled with the
    // values of the attempt it belongs to. Both signals are connected before connect(), so none is
    // missed.
    QObject::connect(client.get(), &LocalTerminalMirrorClient::unavailable, this,
                     [this, attach, attemptsUsed](const LocalAttachUnavailableReason &reason) {
                         onLocalUnavailable(attach, attemptsUsed, reason);
                     });
    m_target.useTransport(client);
    client->connect();
}

// Decides what follows a failed local attempt. A stream error goes through selfHeal() first, any
// other reason is retried at once, and the relay takes over when the retries are used up or a
// stream error has no self-heal to turn to.
void TerminalAttachLadder::onLocalUnavailable(const Attach &attach, int attemptsUsed,
                                              const LocalAttachUnavailableReason &reason)
{
    ZavDiagFile::log(QStringLiteral("LOCAL-ATTACH-UNAVAILABLE gen=%1 selfHealAttemptsUsed=%2 reason=%3")
                         .arg(attach.generation)
                         .arg(attemptsUsed)
                         .arg(reason.diagDescription()));
    if (!m_target.isCurrentAttach(attach.generation))
        return;
    m_localUnavailableReason = reason;
    const int nextAttempt = attemptsUsed + 1;
    const bool streamError = reason.kind() == LocalAttachUnavailableReason::Kind::StreamError;
    // The first attempt does not count against the limit: if localAttempts were 2, attempts with 0
    // and 1 used could be retried, and the failure with 2 used would go to the relay.
    if (attemptsUsed >= localAttempts || (streamError && !m_env.ensureDaemonRunning)) {
        qCInfo(lcRealTerminal) << "local terminal-attach unavailable — falling back to relay";
        attachThroughRelay(attach, true);
        return;
    }
    if (streamError) {
        qCInfo(lcRealTerminal).noquote()
            << QStringLiteral("local terminal-attach unavailable — attempting daemon self-heal before falling back "
                              "(attempt %1/%2)").arg(nextAttempt).arg(localAttempts);
        selfHeal(attach, attemptsUsed);
        return;
    }
    qCInfo(lcRealTerminal).noquote()
        << QStringLiteral("local terminal-attach unavailable (transport dropped, daemon already known reachable) — "
                          "retrying the local attach directly, no readiness probe (attempt %1/%2)")
               .arg(nextAttempt)
               .arg(localAttempts);
    // The retry asks as a mirror: it is not a new open by the user.
    Attach retry = attach;
    retry.isOpen = false;
    attemptLocal(retry, nextAttempt);
}

// Takes the attach by value because the coroutine outlives the caller's reference while it waits
// for the daemon.
QCoro::Task<> TerminalAttachLadder::selfHeal(Attach attach, int attemptsUsed)
{
    QPointer<TerminalAttachLadder> self(this);
    if (!m_target.isCurrentAttach(attach.generation))
        co_return;
    auto waiting = m_env.ensureDaemonRunning();
    const DaemonReadinessOutcome outcome = co_await waiting;
    // During the wait the ladder may have been destroyed or a newer attach begun. `self` has to be
    // checked first, since the target is reached through it.
    if (!self || !self->m_target.isCurrentAttach(attach.generation))
        co_return;
    const int nextAttempt = attemptsUsed + 1;
    // A ready daemon always earns another attempt. After a timeout there is one only while the
    // count stays below the limit: if localAttempts were 2, a timeout after the first attempt
    // would retry, one after the second would go to the relay.
    if (outcome == DaemonReadinessOutcome::ready
        || (outcome == DaemonReadinessOutcome::timedOut && nextAttempt < localAttempts)) {
        self->attemptLocal(attach, nextAttempt);
        co_return;
    }
    qCInfo(lcRealTerminal).noquote()
        << QStringLiteral("daemon self-heal did not converge (outcome=%1) — falling back to relay")
               .arg(readinessName(outcome));
    self->attachThroughRelay(attach, true);
}

// Picks the relay's address: the built-in one without settings or a custom endpoint, otherwise the
// custom one. None is returned only for a custom address that customBaseProblem() objects to, with
// the text for the user in `refusal` if the caller passed a place for it.
std::optional<QUrl> TerminalAttachLadder::relayBase(const TerminalAttachEnvironment &environment, QString *refusal)
{
    const RelayEndpoint endpoint =
        environment.relaySettings ? environment.relaySettings->endpoint() : RelayEndpoint::global();
    if (!endpoint.isCustom())
        return endpoint.baseURL();
    const QString base = endpoint.baseURLString();
    const QUrl url(base, QUrl::StrictMode);
    // An address that cannot be parsed, or lacks a scheme or host, counts as not set and gives the
    // global relay rather than a refusal.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return RelayEndpoint::global().baseURL();
    if (RelayEndpoint::customBaseProblem(base)) {
        // A pinned relay reached in clear (http to another computer) never
        // gets a terminal: its bearer and every keystroke would travel unencrypted.
        if (refusal) {
            // Without a text lookup the bare key is reported.
            const QString key = QStringLiteral("macos.mac_real_terminal_surface.relay_not_secure");
            *refusal = environment.language ? environment.language->L(key) : key;
        }
        return std::nullopt;
    }
    return url;
}

// Last step of the ladder, and the first for an attach that names a daemon. `fallback` is true
// only after local attempts failed.
void TerminalAttachLadder::attachThroughRelay(Attach attach, bool fallback)
{
    if (!m_target.isCurrentAttach(attach.generation))
        return;
    attach = atCurrentGrid(std::move(attach));
    // Set only here and cleared by start(), so a direct relay attach does not count as a fallback.
    if (fallback)
        m_relayFallback = true;
    const std::shared_ptr<TerminalMirrorListener> listener = m_target.listenerFor(attach.generation);
    QString refusal;
    const std::optional<QUrl> base = relayBase(m_env, &refusal);
    if (!base) {
        // The failed local client must not stay in use after a refusal, so the target is left
        // without a transport before the signal goes out.
        m_target.useTransport(nullptr);
        Q_EMIT refused(refusal);
        return;
    }
    const RelayClient relay(*base, RelayClient::Credential::keychain(), nullptr, m_env.tokenStore, m_env.deviceIDStore);
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    // A fallback was meant for this machine's daemon, so no daemon id is passed.
    auto client = TerminalMirrorClient::make(relay, attach.paneId, fallback ? std::nullopt : attach.daemonId,
                                             attach.cols, attach.rows, geometry.mode, geometry.force,
                                             attach.historyLimit, attach.isOpen, m_target.nextOpenTiming(),
                                             std::weak_ptr<TerminalMirrorListener>(listener), m_env.readDaemonToken,
                                             m_env.relayTiming);
    // The local client it replaces is detached first: its stream ends.
    m_target.useTransport(client);
    client->connect();
}
