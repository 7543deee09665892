#include "MacRealTerminalWebViewCoordinator.h"

#include "DeferredRelease.h"
#include "LocalTerminalMirrorClient.h"
#include "MacRealTerminalActions.h"
#include "MacTakeoverControlBridge.h"
#include "RealTerminalLog.h"
#include "TerminalMirrorClient.h"
#include "TerminalPageProbe.h"

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/ZavDiagFile.h>
#include <LiveTerminalCore/HistoryHardWrapJoiner.h>
#include <LiveTerminalCore/NEW530FallbackMessaging.h>
#include <LiveTerminalCore/TerminalHistoryWrapper.h>
#include <LiveTerminalCore/TerminalOpenSelection.h>
#include <RelayClientCore/RelayClient.h>
#include <WireCore/JsonReader.h>
#include <WireCore/StrictUtf8.h>

#include <nlohmann/json.hpp>

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTimer>

#include <chrono>

namespace {

QString optionalNumber(std::optional<int64_t> value)
{
    return value ? QString::number(*value) : QStringLiteral("nil");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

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

// A measurement answer: a JSON object of integers with "cols" and "rows" of at least 1.
std::optional<std::pair<int64_t, int64_t>> measuredSize(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto object = JsonReader::parseObject(answer.toString().toUtf8());
    if (!object)
        return std::nullopt;
    for (const auto &item : object->items()) {
        if (!item.value().is_number_integer())
            return std::nullopt;
    }
    if (!object->contains("cols") || !object->contains("rows"))
        return std::nullopt;
    const int64_t cols = (*object)["cols"].get<int64_t>();
    const int64_t rows = (*object)["rows"].get<int64_t>();
    if (cols < 1 || rows < 1)
        return std::nullopt;
    return std::make_pair(cols, rows);
}

bool isDisplacementReason(const QString &reason)
{
    return reason == TerminalProtocol::displacedInputIdleReason || reason == TerminalProtocol::displacedByOpenReason
        || reason == TerminalProtocol::displacedByOtherDeviceReason;
}

} // namespace

MacRealTerminalWebViewCoordinator::MacRealTerminalWebViewCoordinator(Config config,
                                                                     TerminalAttachEnvironment environment,
                                                                     QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_env(std::move(environment))
{
    m_isActive = m_config.isActive;
    m_expandWidth = m_config.expandWidth;
    m_rawExpandIntent = m_config.expandWidth;
    m_terminalModeEnterLatch.lastMode = m_config.terminalMode;
    m_reclaimInFlightUntil = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    if (TerminalOpenSelection *selection = m_env.openSelection) {
        // A surface made for another pane than the last selected one measures its own open.
        if (selection->selectedPane() != m_config.paneId)
            selection->begin(m_config.paneId, QStringLiteral("surface_created"), 10);
        m_openLatency = selection->selectedSample();
        if (selection->selectedPane() == m_config.paneId)
            m_initialSelectionReason = selection->selectedReason();
    }
}

MacRealTerminalWebViewCoordinator::~MacRealTerminalWebViewCoordinator()
{
    if (m_client)
        m_client->detach();
}

QDateTime MacRealTerminalWebViewCoordinator::now() const
{
    return m_env.now ? m_env.now() : QDateTime::currentDateTimeUtc();
}

QString MacRealTerminalWebViewCoordinator::text(const char *key) const
{
    const QString k = QString::fromLatin1(key);
    return m_env.language ? m_env.language->L(k) : k;
}

bool MacRealTerminalWebViewCoordinator::defaultsFlag(const char *key) const
{
    return m_env.defaults && m_env.defaults->value(QString::fromLatin1(key), false).toBool();
}

void MacRealTerminalWebViewCoordinator::setState(const MacRealTermState &state)
{
    if (m_torndown || state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

void MacRealTerminalWebViewCoordinator::advanceGeneration()
{
    ++m_attachGeneration;
    m_servedSyntheticTerminalHistory = false;
    m_deHardWrapSeedBuffer.reset();
    m_deHardWrapOlderBuffer.reset();
    m_olderHistoryFetchGeneration.reset();
    // A join still running finds a newer generation and delivers nothing; the
    // frames waiting for it belong to the attach that just ended.
    m_joinRunning = false;
    m_heldFrames.clear();
    Q_EMIT attachGenerationChanged();
}

void MacRealTerminalWebViewCoordinator::setAttached(bool attached)
{
    if (m_attached == attached)
        return;
    m_attached = attached;
    Q_EMIT attachedChanged();
}

void MacRealTerminalWebViewCoordinator::replaceClient(std::shared_ptr<TerminalTransportClient> client)
{
    // The previous transport is detached (its stream ended) before another takes its place.
    if (m_client && m_client != client)
        m_client->detach();
    m_client = std::move(client);
}

void MacRealTerminalWebViewCoordinator::attachTakeoverBridge(MacTakeoverControlBridge *bridge)
{
    if (!bridge || m_takeoverBridge)
        return;
    m_takeoverBridge = bridge;
    QObject::connect(bridge, &MacTakeoverControlBridge::takeoverRequested, this,
                     &MacRealTerminalWebViewCoordinator::requestTakeoverNow);
}

void MacRealTerminalWebViewCoordinator::installActions(MacRealTerminalActions *actions)
{
    if (!actions)
        return;
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    actions->setRetryAttach([self] {
        if (self)
            self->retryAttach();
    });
}

// ---- lifecycle ---------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::pageDidLoad()
{
    if (m_pageLoaded)
        return;
    m_pageLoaded = true;
    reconcile(m_isActive);
}

void MacRealTerminalWebViewCoordinator::reconcile(bool isActive)
{
    if (isActive && !m_isActive) {
        m_surfaceReselectPending = true;
        adoptReopenSample();
    }
    m_isActive = isActive;
    if (!m_pageLoaded || m_torndown)
        return;
    if (isActive && !m_attached) {
        setAttached(true);
        openSession();
    } else if (!isActive && m_attached) {
        setAttached(false);
        // As at teardown, whatever the attach still has in flight (a page
        // measurement, a retry, a self-heal) attaches nothing in the background.
        advanceGeneration();
        replaceClient(nullptr);
        Q_EMIT inputStateReset();
        setState(MacRealTermState::ended(QStringLiteral("paused")));
    }
}

void MacRealTerminalWebViewCoordinator::adoptReopenSample()
{
    TerminalOpenSelection *selection = m_env.openSelection;
    if (!selection || selection->selectedPane() != m_config.paneId)
        return;
    const std::optional<TerminalOpenSample> &sample = selection->selectedSample();
    const auto openId = [](const std::optional<TerminalOpenSample> &s) { return s ? s->openId : QString(); };
    if (openId(sample) == openId(m_openLatency))
        return;
    m_openLatency = sample;
    m_latencyAttachCount = 0;
    m_attachRequestedAtMs.reset();
    m_attachToFirstFrameMs.reset();
    m_measureStartedAtMs.reset();
    m_firstBytesAtMs.reset();
}

void MacRealTerminalWebViewCoordinator::updateGeometryDrivers(bool expandWidth, bool terminalMode)
{
    m_config.terminalMode = terminalMode;
    m_terminalModeEnterLatch.observe(terminalMode);
    const bool effective = expandWidth && !m_holdMirrorAfterDisplacement && !m_displacementCooldown.isActive(now());
    const bool previous = m_expandWidth;
    m_rawExpandIntent = expandWidth;
    m_expandWidth = effective;
    if (previous != effective)
        Q_EMIT takeoverStateChanged();
    if (m_attached && (effective != previous || m_terminalModeEnterLatch.pending))
        openSession();
}

void MacRealTerminalWebViewCoordinator::updateFontSignature(double fontSize, bool fixedFontSize)
{
    m_config.fontSize = fontSize;
    m_config.fixedFontSize = fixedFontSize;
    if (!m_attached || !m_lastAttachFontSignature || *m_lastAttachFontSignature == std::make_pair(fontSize, fixedFontSize))
        return;
    // The same attach re-initialises the page with the new font at its next ready frame.
    if (m_client)
        m_client->reattach();
}

void MacRealTerminalWebViewCoordinator::retryAttach()
{
    if (!m_torndown)
        openSession();
}

void MacRealTerminalWebViewCoordinator::teardown()
{
    if (m_torndown)
        return;
    m_torndown = true;
    // Work started for the last attach (a measurement, a retry, a self-heal)
    // finds a newer generation and attaches nothing.
    advanceGeneration();
    replaceClient(nullptr);
    Q_EMIT inputStateReset();
}

// ---- attach flow -------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::openSession()
{
    // Only an active view on a loaded page attaches; becoming active again
    // attaches anew, so a retry asked for meanwhile has nothing to do.
    if (m_torndown || !m_attached)
        return;
    Q_EMIT traceEvent(QStringLiteral("SESSION_OPEN"), m_attachGeneration, QString(), false);
    advanceGeneration();
    const int64_t generation = m_attachGeneration;
    replaceClient(nullptr);
    Q_EMIT inputStateReset();
    const QSizeF viewport = m_viewportSize;
    setState(MacRealTermState::connecting());
    const bool isOpen = decideExplicitOpen();
    // Every attach of a view the user sees asks for the view's own grid: a
    // size left from an earlier attach (or 80 x 24) would resize the pane's
    // window for every other client and leave the view half empty.
    if (m_pageProbe && viewport.width() > 0 && viewport.height() > 0) {
        if (m_openLatency && !m_measureStartedAtMs)
            m_measureStartedAtMs = TerminalOpenSample::monotonicNowMs();
        measureAndConnect(generation, viewport, isOpen);
        return;
    }
    const auto geometry = m_lastKnownGeometry.value_or(std::make_pair<int64_t, int64_t>(80, 24));
    connectStep(generation, geometry.first, geometry.second, isOpen);
}

bool MacRealTerminalWebViewCoordinator::decideExplicitOpen()
{
    const bool explicitOpen = m_surfaceReselectPending || m_terminalModeEnterLatch.pending
        || (m_initialSelectionReason && !m_hasAttachedOnce && *m_initialSelectionReason == QLatin1String("user_open"))
        || m_pendingDeliberateReclaim;
    m_pendingDeliberateReclaim = false;
    if (explicitOpen && m_holdMirrorAfterDisplacement) {
        m_holdMirrorAfterDisplacement = false;
        Q_EMIT takeoverStateChanged();
    }
    m_hasAttachedOnce = true;
    m_surfaceReselectPending = false;
    m_terminalModeEnterLatch.pending = false;
    return explicitOpen;
}

QCoro::Task<> MacRealTerminalWebViewCoordinator::measureAndConnect(int64_t generation, QSizeF viewport, bool isOpen)
{
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    const std::shared_ptr<TerminalPageProbe> probe = m_pageProbe;
    const double started = TerminalOpenSample::monotonicNowMs();
    const double deadline = started + measurementDeadlineMs;
    const TerminalPageCall measure =
        TerminalPageCall::measureAttachGeometry(viewport.width(), viewport.height(), m_config.fontSize);
    std::optional<std::pair<int64_t, int64_t>> size;
    const auto superseded = [&self, generation] {
        return !self || self->m_torndown || self->m_attachGeneration != generation;
    };
    for (;;) {
        if (superseded())
            break;
        auto settling = probe->evaluate(TerminalPageCall::metricsSettled());
        const QVariant settled = co_await settling;
        if (superseded())
            break;
        if (settled.typeId() == QMetaType::Bool && settled.toBool()) {
            auto measuring = probe->evaluate(measure);
            const QVariant answer = co_await measuring;
            if (!superseded())
                size = measuredSize(answer);
            break;
        }
        if (TerminalOpenSample::monotonicNowMs() >= deadline)
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(measurementPollMs));
    }
    if (!self)
        co_return;
    const double duration = TerminalOpenSample::monotonicNowMs() - started;
    Q_EMIT self->traceEvent(QStringLiteral("GEOMETRY_POLL"), generation,
                            QString::asprintf("durationMs=%.1f measured=", duration) + boolText(size.has_value()),
                            false);
    // Unmeasured: an explicit open takes the fixed geometry, a re-attach the last size it had.
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    const auto fallback = isOpen ? std::make_pair<int64_t, int64_t>(geometry.cols, geometry.rows)
                                 : self->m_lastKnownGeometry.value_or(std::make_pair<int64_t, int64_t>(80, 24));
    const auto chosen = size.value_or(fallback);
    self->connectStep(generation, chosen.first, chosen.second, isOpen);
}

void MacRealTerminalWebViewCoordinator::connectStep(int64_t generation, std::optional<int64_t> cols,
                                                   std::optional<int64_t> rows, bool isOpen)
{
    if (generation != m_attachGeneration || m_torndown)
        return;
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    ZavDiagFile::log(QString::asprintf("MODE_DECISION gen=%lld widthPt=%.1f computedCols=", (long long)generation,
                                       m_viewportSize.width())
                     + optionalNumber(cols) + QStringLiteral(" computedRows=") + optionalNumber(rows)
                     + QStringLiteral(" branch=") + geometry.mode + QStringLiteral(" isOpen=") + boolText(isOpen));
    qCInfo(lcRealTerminal).noquote() << QStringLiteral("attach: mode=%1 isOpen=%2 terminalMode=%3 expandWidth=%4 cols=%5 rows=%6")
                                            .arg(geometry.mode, boolText(isOpen), boolText(m_config.terminalMode),
                                                 boolText(m_expandWidth), optionalNumber(cols), optionalNumber(rows));
    m_ownMachineRelayFallback = false;
    m_ownMachineLocalUnavailableReason.reset();
    const int64_t c = cols.value_or(geometry.cols);
    const int64_t r = rows.value_or(geometry.rows);
    if (m_config.daemonId)
        relayAttach(generation, c, r, isOpen, false);
    else
        attemptLocalAttach(generation, c, r, isOpen, 0);
}

void MacRealTerminalWebViewCoordinator::attemptLocalAttach(int64_t generation, int64_t cols, int64_t rows,
                                                          bool isOpen, int selfHealAttemptsUsed)
{
    if (generation != m_attachGeneration || m_torndown)
        return;
    m_listenerProxy = std::make_shared<GenerationGuardedListener>(this, generation);
    auto control = std::make_shared<ControlPlaneClient>(m_env.controlSocketPath, m_env.controlToken,
                                                        m_env.controlRequestTimeoutSeconds);
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    auto client = makeDeferredShared<LocalTerminalMirrorClient>(control, m_config.paneId, std::optional<int64_t>(cols),
                                                  std::optional<int64_t>(rows), geometry.mode, geometry.force,
                                                  std::optional<int64_t>(m_config.historyLimit), isOpen,
                                                  openTimingContext(), std::weak_ptr<TerminalMirrorListener>(m_listenerProxy),
                                                  m_env.localKeepaliveMs);
    QObject::connect(client.get(), &LocalTerminalMirrorClient::connectSent, this, [this, generation] {
        Q_EMIT traceEvent(QStringLiteral("CONNECT_SENT"), generation, QString(), false);
    });
    QObject::connect(client.get(), &LocalTerminalMirrorClient::unavailable, this,
                     [this, generation, cols, rows, isOpen, selfHealAttemptsUsed](const LocalAttachUnavailableReason &reason) {
                         onLocalUnavailable(generation, cols, rows, isOpen, selfHealAttemptsUsed, reason);
                     });
    replaceClient(client);
    client->connect();
}

void MacRealTerminalWebViewCoordinator::onLocalUnavailable(int64_t generation, int64_t cols, int64_t rows, bool isOpen,
                                                          int selfHealAttemptsUsed,
                                                          const LocalAttachUnavailableReason &reason)
{
    ZavDiagFile::log(QStringLiteral("LOCAL-ATTACH-UNAVAILABLE gen=%1 selfHealAttemptsUsed=%2 reason=%3")
                         .arg(generation)
                         .arg(selfHealAttemptsUsed)
                         .arg(reason.diagDescription()));
    if (generation != m_attachGeneration || m_torndown)
        return;
    m_ownMachineLocalUnavailableReason = reason;
    const int nextAttempt = selfHealAttemptsUsed + 1;
    const bool streamError = reason.kind() == LocalAttachUnavailableReason::Kind::StreamError;
    if (selfHealAttemptsUsed >= 2 || (streamError && !m_env.ensureDaemonRunning)) {
        qCInfo(lcRealTerminal) << "local terminal-attach unavailable — falling back to relay";
        relayAttach(generation, cols, rows, isOpen, true);
        return;
    }
    if (streamError) {
        qCInfo(lcRealTerminal).noquote()
            << QStringLiteral("local terminal-attach unavailable — attempting daemon self-heal before falling back "
                              "(attempt %1/%2)").arg(nextAttempt).arg(2);
        selfHeal(generation, cols, rows, isOpen, selfHealAttemptsUsed);
        return;
    }
    qCInfo(lcRealTerminal).noquote()
        << QStringLiteral("local terminal-attach unavailable (transport dropped, daemon already known reachable) — "
                          "retrying the local attach directly, no readiness probe (attempt %1/%2)")
               .arg(nextAttempt)
               .arg(2);
    // The retry asks as a mirror: it is not a new open by the user.
    attemptLocalAttach(generation, cols, rows, false, nextAttempt);
}

QCoro::Task<> MacRealTerminalWebViewCoordinator::selfHeal(int64_t generation, int64_t cols, int64_t rows, bool isOpen,
                                                         int selfHealAttemptsUsed)
{
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    if (generation != m_attachGeneration || m_torndown)
        co_return;
    auto waiting = m_env.ensureDaemonRunning();
    const DaemonReadinessOutcome outcome = co_await waiting;
    if (!self || generation != self->m_attachGeneration || self->m_torndown)
        co_return;
    const int nextAttempt = selfHealAttemptsUsed + 1;
    if (outcome == DaemonReadinessOutcome::ready
        || (outcome == DaemonReadinessOutcome::timedOut && nextAttempt < 2)) {
        self->attemptLocalAttach(generation, cols, rows, isOpen, nextAttempt);
        co_return;
    }
    qCInfo(lcRealTerminal).noquote()
        << QStringLiteral("daemon self-heal did not converge (outcome=%1) — falling back to relay")
               .arg(readinessName(outcome));
    self->relayAttach(generation, cols, rows, isOpen, true);
}

std::optional<QUrl> MacRealTerminalWebViewCoordinator::relayBase(QString *refusal) const
{
    const RelayEndpoint endpoint = m_env.relaySettings ? m_env.relaySettings->endpoint() : RelayEndpoint::global();
    if (!endpoint.isCustom())
        return endpoint.baseURL();
    const QString base = endpoint.baseURLString();
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return RelayEndpoint::global().baseURL();
    if (RelayEndpoint::customBaseProblem(base)) {
        // A pinned relay reached in clear (http to another computer) never
        // gets a terminal: its bearer and every keystroke would travel unencrypted.
        if (refusal)
            *refusal = text("macos.mac_real_terminal_surface.relay_not_secure");
        return std::nullopt;
    }
    return url;
}

void MacRealTerminalWebViewCoordinator::relayAttach(int64_t generation, int64_t cols, int64_t rows, bool isOpen,
                                                   bool fallback)
{
    if (generation != m_attachGeneration || m_torndown)
        return;
    if (fallback)
        m_ownMachineRelayFallback = true;
    m_listenerProxy = std::make_shared<GenerationGuardedListener>(this, generation);
    QString refusal;
    const std::optional<QUrl> base = relayBase(&refusal);
    if (!base) {
        replaceClient(nullptr);
        handleError(refusal);
        return;
    }
    const RelayClient relay(*base, RelayClient::Credential::keychain(), nullptr, m_env.tokenStore, m_env.deviceIDStore);
    const auto geometry = MacTerminalExpandGeometry::Geometry::standard();
    auto client = TerminalMirrorClient::make(relay, m_config.paneId, fallback ? std::nullopt : m_config.daemonId,
                                             cols, rows, geometry.mode, geometry.force, m_config.historyLimit, isOpen,
                                             openTimingContext(), std::weak_ptr<TerminalMirrorListener>(m_listenerProxy),
                                             m_env.readDaemonToken, m_env.relayTiming);
    // The local client it replaces is detached first: its stream ends.
    replaceClient(client);
    client->connect();
}

std::optional<QMap<QString, QString>> MacRealTerminalWebViewCoordinator::openTimingContext()
{
    std::optional<QMap<QString, QString>> context;
    if (m_openLatency && !m_attachRequestedAtMs)
        m_attachRequestedAtMs = TerminalOpenSample::monotonicNowMs();
    if (m_openLatency)
        context = m_openLatency->context(m_latencyAttachCount == 0 ? std::nullopt
                                                                  : std::optional<QString>(QStringLiteral("reattach")));
    ++m_latencyAttachCount;
    return context;
}

// ---- frames ------------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::notifyAuthoritativeMode(const QString &mode)
{
    if (mode != QLatin1String("takeover") && mode != QLatin1String("owned"))
        return;
    // A displaced view re-attaches as a read-only mirror; that attach's ready and pongs do not give control back.
    if (m_holdMirrorAfterDisplacement)
        return;
    // After the work of this frame, on the GUI thread.
    QPointer<MacTakeoverControlBridge> bridge = m_takeoverBridge;
    QTimer::singleShot(0, this, [bridge, mode] {
        if (bridge)
            Q_EMIT bridge->authoritativeMode(mode);
    });
}

void MacRealTerminalWebViewCoordinator::handleReady(const TerminalProtocol::ReadyPayload &payload, int64_t generation)
{
    notifyAuthoritativeMode(payload.mode);
    m_lastKnownGeometry = std::make_pair(payload.cols, payload.rows);
    if (m_lastConfirmedMode != payload.mode) {
        m_lastConfirmedMode = payload.mode;
        Q_EMIT lastConfirmedModeChanged();
    }
    m_lastAttachFontSignature = std::make_pair(m_config.fontSize, m_config.fixedFontSize);
    Q_EMIT traceEvent(QStringLiteral("NATIVE_TRACE_STATE"), generation, QStringLiteral("reason=mac-ready"), true);
    if (m_openLatency && !m_firstBytesAtMs)
        m_firstBytesAtMs = TerminalOpenSample::monotonicNowMs();
    Q_EMIT pageInitRequested(int(payload.cols), int(payload.rows), payload.mode, generation);
    if (m_openLatency)
        Q_EMIT firstReadableFrameArmRequested();
    setState(MacRealTermState::ready(int(payload.cols), int(payload.rows), payload.mode));
    QTimer::singleShot(0, this, [this] {
        if (!m_torndown)
            Q_EMIT focusRequested();
    });
}

void MacRealTerminalWebViewCoordinator::handleOutput(const QByteArray &bytes, int64_t generation)
{
    if (m_openLatency && !m_openLatency->firstReceiveAtUtc)
        m_openLatency->firstReceiveAtUtc = TerminalOpenSample::utcNow();
    Q_EMIT outputReceived(bytes, generation);
}

void MacRealTerminalWebViewCoordinator::handleGeometry(int64_t cols, int64_t rows)
{
    Q_EMIT resizeRequested(int(cols), int(rows));
    m_lastKnownCols = cols;
    setState(MacRealTermState::ready(int(cols), int(rows), m_lastConfirmedMode));
}

void MacRealTerminalWebViewCoordinator::handleError(const QString &message)
{
    if (!m_ownMachineRelayFallback) {
        setState(MacRealTermState::failed(message));
        return;
    }
    setState(MacRealTermState::failed(
        NEW530FallbackMessaging::ownMachineFallbackFailureMessage(message, m_ownMachineLocalUnavailableReason)));
}

void MacRealTerminalWebViewCoordinator::handleReconnecting(int64_t attempt)
{
    setState(MacRealTermState::reconnecting(int(attempt)));
}

void MacRealTerminalWebViewCoordinator::handlePongMode(const QString &mode)
{
    if (m_lastConfirmedMode != mode) {
        m_lastConfirmedMode = mode;
        Q_EMIT lastConfirmedModeChanged();
    }
    Q_EMIT modeReconciled(mode);
    notifyAuthoritativeMode(mode);
}

void MacRealTerminalWebViewCoordinator::handleMouseMode(bool enabled, int64_t generation)
{
    Q_EMIT mouseModeChanged(enabled, generation);
}

void MacRealTerminalWebViewCoordinator::handleDesktopWheelMode(const TerminalProtocol::MouseModePayload &payload,
                                                              int64_t generation)
{
    if (!payload.alternate)
        return;
    Q_EMIT desktopWheelModeChanged(payload.toJson(), generation);
}

// ---- history -----------------------------------------------------------------

void MacRealTerminalWebViewCoordinator::deliverInOrder(std::function<void()> frame)
{
    if (m_joinRunning || !m_heldFrames.empty()) {
        m_heldFrames.push_back(std::move(frame));
        return;
    }
    frame();
}

void MacRealTerminalWebViewCoordinator::releaseHeldFrames()
{
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    // A frame may start another join (the rest wait again) or a new attach (the rest are dropped).
    while (self && !m_joinRunning && !m_heldFrames.empty()) {
        std::function<void()> frame = std::move(m_heldFrames.front());
        m_heldFrames.pop_front();
        frame();
    }
}

QByteArray MacRealTerminalWebViewCoordinator::joinedHistory(const QByteArray &bytes)
{
    const std::optional<QString> text = strictUtf8(bytes);
    if (!text)
        return bytes;  // not UTF-8: passed on unjoined
    return HistoryHardWrapJoiner::joinText(*text).toUtf8();
}

QCoro::Task<> MacRealTerminalWebViewCoordinator::joinThenDeliver(QByteArray collected, int64_t generation, bool older,
                                                                bool atTop, int64_t lines)
{
    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    m_joinRunning = true;
    const QByteArray joined = co_await QtConcurrent::run(&MacRealTerminalWebViewCoordinator::joinedHistory,
                                                         std::move(collected));
    // A new attach, a pause or teardown since: the joined stream is not this view's any more.
    if (!self || self->m_torndown || generation != self->m_attachGeneration)
        co_return;
    self->m_joinRunning = false;
    if (older) {
        Q_EMIT self->olderHistoryChunk(joined);
        Q_EMIT self->olderHistoryEnded(atTop, lines);
    } else {
        Q_EMIT self->historyChunk(joined, generation);
        Q_EMIT self->historyEnded(generation);
    }
    self->releaseHeldFrames();
}

void MacRealTerminalWebViewCoordinator::handleHistory(const QByteArray &bytes, int64_t generation)
{
    if (!m_deHardWrapSeedBuffer.isOpen() && defaultsFlag(deHardWrapKey))
        m_deHardWrapSeedBuffer.collect();
    if (const std::optional<QByteArray> now = m_deHardWrapSeedBuffer.add(bytes))
        Q_EMIT historyChunk(*now, generation);
}

void MacRealTerminalWebViewCoordinator::handleHistoryEnd(int64_t generation)
{
    const std::optional<QByteArray> collected = m_deHardWrapSeedBuffer.finish();
    if (collected && !collected->isEmpty()) {
        joinThenDeliver(*collected, generation, false, false, 0);
        return;
    }
    Q_EMIT historyEnded(generation);
}

void MacRealTerminalWebViewCoordinator::handleHistoryOlder(const QByteArray &bytes)
{
    if (!m_deHardWrapOlderBuffer.isOpen() && defaultsFlag(deHardWrapKey))
        m_deHardWrapOlderBuffer.collect();
    if (const std::optional<QByteArray> now = m_deHardWrapOlderBuffer.add(bytes))
        Q_EMIT olderHistoryChunk(*now);
}

void MacRealTerminalWebViewCoordinator::handleHistoryOlderEnd(bool atTop, int64_t lines)
{
    const std::optional<QByteArray> collected = m_deHardWrapOlderBuffer.finish();
    if (collected && !collected->isEmpty()) {
        joinThenDeliver(*collected, m_attachGeneration, true, atTop, lines);
        return;
    }
    Q_EMIT olderHistoryEnded(atTop, lines);
}

void MacRealTerminalWebViewCoordinator::requestOlderHistory()
{
    if (m_torndown)
        return;
    answerOlderHistoryRequest();
}

void MacRealTerminalWebViewCoordinator::requestTransportOlderPage()
{
    if (m_client) {
        m_client->sendHistoryMore();
        return;
    }
    // Nothing can serve an older page: the page still gets its answer, after any older page on its way.
    deliverInOrder([this] { handleHistoryOlderEnd(true, 0); });
}

QCoro::Task<> MacRealTerminalWebViewCoordinator::answerOlderHistoryRequest()
{
    if (!defaultsFlag(rewrapKey)) {
        requestTransportOlderPage();
        co_return;
    }
    if (m_servedSyntheticTerminalHistory) {
        deliverInOrder([this] { handleHistoryOlderEnd(true, 0); });
        co_return;
    }
    // Requests made while the relay is being asked get that one page.
    if (m_olderHistoryFetchGeneration == m_attachGeneration)
        co_return;
    const int64_t generation = m_attachGeneration;
    m_olderHistoryFetchGeneration = generation;

    QPointer<MacRealTerminalWebViewCoordinator> self(this);
    QList<ConversationTurn> turns;
    if (const std::optional<QUrl> base = relayBase(nullptr)) {
        const RelayClient relay(*base, RelayClient::Credential::keychain(), nullptr, m_env.tokenStore,
                                m_env.deviceIDStore);
        try {
            auto fetching = relay.fetchConversationHistoryTurnsSnapshot(m_config.paneId, syntheticHistoryTurnLimit,
                                                                        m_config.daemonId);
            turns = co_await fetching;
        } catch (...) {
            turns.clear();
        }
    }
    if (!self || self->m_torndown || generation != self->m_attachGeneration)
        co_return;
    self->m_olderHistoryFetchGeneration.reset();
    if (turns.isEmpty()) {
        self->requestTransportOlderPage();
        co_return;
    }
    const int width = int(self->m_lastKnownCols);
    const QString rendered = TerminalHistoryWrapper::render(
        TerminalHistoryWrapper::turnsExcludingTrailingBudget(turns, width, syntheticHistoryLineBudget), width);
    if (rendered.isEmpty()) {
        // Too little conversation for a page: the transport's own older
        // history stays reachable rather than the page being told it is at the top.
        self->requestTransportOlderPage();
        co_return;
    }
    self->m_servedSyntheticTerminalHistory = true;
    MacRealTerminalWebViewCoordinator *coordinator = self.data();
    const int64_t lines = TerminalHistoryWrapper::lineCount(rendered);
    coordinator->deliverInOrder([coordinator, page = rendered.toUtf8(), lines] {
        coordinator->handleHistoryOlder(page);
        coordinator->handleHistoryOlderEnd(true, lines);
    });
}

void MacRealTerminalWebViewCoordinator::reportFirstReadableFrame()
{
    if (m_torndown || !m_openLatency || m_openLatency->reported)
        return;
    m_openLatency->reported = true;
    const double paintedAt = TerminalOpenSample::monotonicNowMs();
    if (m_attachRequestedAtMs)
        m_attachToFirstFrameMs = paintedAt - *m_attachRequestedAtMs;
    qCInfo(lcRealTerminal).noquote() << QStringLiteral("OPEN_LATENCY openId=%1 attachToFirstFrameMs=%2 tapToFirstFrameMs=%3")
                                            .arg(m_openLatency->openId,
                                                 m_attachToFirstFrameMs ? QString::number(*m_attachToFirstFrameMs, 'f', 1)
                                                                        : QStringLiteral("nil"),
                                                 QString::number(paintedAt - m_openLatency->tapAtMonotonicMs, 'f', 1));
    // Each step of the open, from the user's choice to the painted frame.
    const auto step = [](std::optional<double> from, std::optional<double> to) {
        return from && to ? QString::number(*to - *from, 'f', 1) : QStringLiteral("nil");
    };
    const std::optional<double> tap = m_openLatency->tapAtMonotonicMs;
    qCInfo(lcRealTerminal).noquote()
        << QStringLiteral("OPEN_STEPS openId=%1 tapToMeasureMs=%2 measureToAttachMs=%3 attachToReadyMs=%4 readyToFrameMs=%5")
               .arg(m_openLatency->openId, step(tap, m_measureStartedAtMs), step(m_measureStartedAtMs, m_attachRequestedAtMs),
                    step(m_attachRequestedAtMs, m_firstBytesAtMs), step(m_firstBytesAtMs, paintedAt));
    if (m_env.openSelection)
        m_env.openSelection->markReported(m_openLatency->openId);
    if (m_client)
        m_client->sendOpenLatency(m_openLatency->completionFrame());
}

// ---- session end and takeover --------------------------------------------------

void MacRealTerminalWebViewCoordinator::handleExit(const TerminalProtocol::ExitPayload &payload)
{
    const QString reason = payload.reason.value_or(QStringLiteral("session ended"));
    if (reason == TerminalProtocol::takeoverAvailableReason) {
        reclaim();
        return;
    }
    if (!isDisplacementReason(reason)) {
        setState(MacRealTermState::ended(reason));
        return;
    }
    const QDateTime at = now();
    if (at < m_reclaimInFlightUntil)
        return;  // the end of the attachment a reclaim is replacing
    const QDateTime cooldownEnd = at.addMSecs(displacementCooldownMs);
    m_displacementCooldown.activeUntil = cooldownEnd;
    m_holdMirrorAfterDisplacement = true;
    m_expandWidth = false;
    Q_EMIT takeoverStateChanged();
    const auto elsewhere = reason == TerminalProtocol::displacedByOpenReason
        ? TerminalEndReason::DisplacedElsewhere::openedThere
        : TerminalEndReason::DisplacedElsewhere::otherDevice;
    QPointer<MacTakeoverControlBridge> bridge = m_takeoverBridge;
    QTimer::singleShot(0, this, [bridge, elsewhere, cooldownEnd] {
        if (bridge)
            Q_EMIT bridge->displaced(elsewhere, cooldownEnd);
    });
    // Re-attached as a mirror: not an explicit open, so no other device is displaced.
    if (m_attached)
        openSession();
}

void MacRealTerminalWebViewCoordinator::reclaim()
{
    const QDateTime at = now();
    m_holdMirrorAfterDisplacement = false;
    m_displacementCooldown.activeUntil.reset();
    // The width the view asks for, now that nothing holds it back.
    m_expandWidth = m_rawExpandIntent;
    m_pendingDeliberateReclaim = true;
    m_reclaimInFlightUntil = at.addMSecs(reclaimInFlightMs);
    Q_EMIT takeoverStateChanged();
    notifyAuthoritativeMode(QStringLiteral("takeover"));
    if (m_attached)
        openSession();
}

void MacRealTerminalWebViewCoordinator::typedInputReclaim()
{
    if (m_torndown)
        return;
    reclaim();
}

void MacRealTerminalWebViewCoordinator::requestTakeoverNow()
{
    if (m_torndown)
        return;
    const QDateTime at = now();
    if (m_displacementCooldown.isActive(at))
        return;
    m_holdMirrorAfterDisplacement = false;
    m_expandWidth = m_rawExpandIntent;
    m_pendingDeliberateReclaim = true;
    m_reclaimInFlightUntil = at.addMSecs(reclaimInFlightMs);
    Q_EMIT takeoverStateChanged();
    if (m_attached)
        openSession();
}
